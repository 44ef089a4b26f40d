// Float and Converter, and the IFloat behaviour they share with FloatReg.
#include "Nodes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace lmgenapi {

namespace {
// Builds the text shared by the range errors, as "Node 'name': value <v> <what>".
std::string floatText(const char* node, const std::string& what, double v)
{
    return std::string("Node '") + node + "': value " + formatFloat(v) + " " + what;
}
} // namespace

bool FloatBase::configureElement(const char* tag, pugi::xml_node el)
{
    const char* text = el.text().get();
    // Any notation text other than Fixed or Scientific selects the automatic notation. true is
    // returned for both tags handled here; other tags go to NumberBase.
    if (!std::strcmp(tag, "DisplayNotation"))
        m_notation = !std::strcmp(text, "Fixed") ? fnFixed : !std::strcmp(text, "Scientific") ? fnScientific : fnAutomatic;
    else if (!std::strcmp(tag, "DisplayPrecision"))
        m_precision = parseInt(text);
    else
        return NumberBase::configureElement(tag, el);
    return true;
}

void FloatBase::checkRange(double v)
{
    double mn = minFloat(), mx = maxFloat();
    // Checked first because every comparison with NaN is false, so NaN would otherwise pass the
    // min and max tests.
    if (std::isnan(v))
        GENICAM_THROW(OutOfRangeException, floatText(name(), "is not a number", v).c_str());
    if (v < mn)
        GENICAM_THROW(OutOfRangeException, floatText(name(), "must be equal or greater than min " + formatFloat(mn), v).c_str());
    if (v > mx)
        GENICAM_THROW(OutOfRangeException, floatText(name(), "must be smaller than or equal max " + formatFloat(mx), v).c_str());
    if (HasInc()) {
        double inc = incFloat();
        // An increment of zero or below skips the step test.
        if (inc > 0) {
            double steps = (v - mn) / inc;
            // Tolerance grows with the step count so rounding in the division is accepted.
            // Example: min 0, inc 0.1, v 0.3 gives steps 2.9999999999999996, within tolerance. v
            // 0.35 gives steps 3.5, off by 0.5, and throws.
            if (std::fabs(steps - std::round(steps)) > 1e-6 * std::max(1.0, std::fabs(steps)))
                GENICAM_THROW(OutOfRangeException, floatText(name(), "must be min plus a multiple of the increment " + formatFloat(inc), v).c_str());
        }
    }
}

double FloatBase::GetInc()
{
    AutoLock lock(map().GetLock());
    // Throws instead of returning 0, so callers must check HasInc first.
    if (!HasInc())
        GENICAM_THROW(AccessException, (std::string("Node '") + name() + "' has no increment").c_str());
    return incFloat();
}

gcstring FloatBase::ToString(bool verify, bool ignoreCache) { return formatFloat(GetValue(verify, ignoreCache)); }

void FloatBase::FromString(const gcstring& text, bool verify)
{
    bool ok = false;
    // Text that does not parse throws InvalidArgumentException. Parsed text goes through SetValue,
    // so range checks apply when verify is set.
    double v = parseFloat(text.c_str(), &ok);
    if (!ok) {
        std::string msg = std::string("Node '") + name() + "': '" + text.str() + "' is not a number";
        GENICAM_THROW(InvalidArgumentException, msg.c_str());
    }
    SetValue(v, verify);
}

// ---- Float

bool FloatNode::configureElement(const char* tag, pugi::xml_node el)
{
    // The value source gets the element first; only elements it does not claim go to the shared
    // float and number handling.
    return m_src.handle(*this, tag, el, true) || FloatBase::configureElement(tag, el);
}

double FloatNode::getFloat(bool, bool ignoreCache) { return m_src.read(*this, ignoreCache).asFloat(); }

void FloatNode::setFloat(double v, bool verify) { m_src.write(*this, FValue::ofFloat(v), verify); }

double FloatNode::minFloat()
{
    // An explicit minimum wins, then the minimum of the node the source points to; with neither,
    // the lowest finite double.
    if (m_src.min.present)
        return numValue(m_src.min).asFloat();
    if (NodeBase* target = m_src.target())
        return target->minFloat();
    return -DBL_MAX;
}

double FloatNode::maxFloat()
{
    // Same order as minFloat: explicit maximum, then the target's, then the largest finite double.
    if (m_src.max.present)
        return numValue(m_src.max).asFloat();
    if (NodeBase* target = m_src.target())
        return target->maxFloat();
    return DBL_MAX;
}

// 0 when no increment is given, which makes checkRange skip the step test.
double FloatNode::incFloat() { return m_src.inc.present ? numValue(m_src.inc).asFloat() : 0.0; }

// ---- Converter

double ConverterNode::getFloat(bool, bool ignoreCache) { return m_conv.read(ignoreCache).asFloat(); }

void ConverterNode::setFloat(double v, bool verify) { m_conv.write(FValue::ofFloat(v), verify); }

double ConverterNode::minFloat()
{
    FValue a, b;
    // The two converted ends may come out in either order (a decreasing conversion swaps them), so
    // the smaller one is the minimum. Without ends the range is unbounded.
    return m_conv.mappedEnds(a, b) ? std::min(a.f, b.f) : -DBL_MAX;
}

double ConverterNode::maxFloat()
{
    FValue a, b;
    // The larger converted end is the maximum, for the same reason.
    return m_conv.mappedEnds(a, b) ? std::max(a.f, b.f) : DBL_MAX;
}

} // namespace lmgenapi
