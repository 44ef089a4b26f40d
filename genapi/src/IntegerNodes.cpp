// Integer and IntConverter, and the IInteger behaviour they share with IntReg.
#include "Nodes.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

namespace lmgenapi {

namespace {
// Builds the common start of range errors: "Node 'N': value V " followed by the reason.
std::string intText(const char* node, const char* what, int64_t v)
{
    return std::string("Node '") + node + "': value " + std::to_string(v) + " " + what;
}

// Integers as text: decimal, hexadecimal with 0x, dotted IPv4 or colon-separated MAC.
bool parseIntegerText(const std::string& s, int64_t& out)
{
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(s.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a < 256 && b < 256 && c < 256 && d < 256) {
        out = (int64_t(a) << 24) | (b << 16) | (c << 8) | d;
        return true;
    }
    unsigned m[6];
    // "00:1A:2B:3C:4D:5E" packs big-endian into 0x001A2B3C4D5E. Any part above 255 refuses the
    // whole text.
    if (std::sscanf(s.c_str(), "%x:%x:%x:%x:%x:%x%c", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &tail) == 6) {
        out = 0;
        for (unsigned x : m) {
            if (x > 255)
                return false;
            out = (out << 8) | x;
        }
        return true;
    }
    // The fallback accepts decimal, 0x hex, and a float that is rounded to the nearest integer.
    bool ok = false;
    out = parseInt(s.c_str(), &ok);
    return ok && !s.empty();
}
} // namespace

// ---- IInteger behaviour

void IntegerBase::checkRange(int64_t v)
{
    // The checks run in a fixed order: min, then max, then increment. The first one that fails
    // throws OutOfRangeException.
    int64_t mn = minInt(), mx = maxInt();
    if (v < mn)
        GENICAM_THROW(OutOfRangeException, intText(name(), ("must be equal or greater than min " + std::to_string(mn)).c_str(), v).c_str());
    if (v > mx)
        GENICAM_THROW(OutOfRangeException, intText(name(), ("must be smaller than or equal max " + std::to_string(mx)).c_str(), v).c_str());
    int64_t inc = incInt();
    // The step test uses unsigned arithmetic so that v - mn cannot overflow when mn is INT64_MIN.
    // With mn=2 and inc=4, v=10 passes because (10-2)%4 is 0. v=12 fails because 10%4 is 2.
    if (inc > 1 && (static_cast<uint64_t>(v) - static_cast<uint64_t>(mn)) % static_cast<uint64_t>(inc) != 0)
        GENICAM_THROW(OutOfRangeException, intText(name(), ("must be min plus a multiple of the increment " + std::to_string(inc)).c_str(), v).c_str());
}

int64_t IntegerBase::GetInc()
{
    AutoLock lock(map().GetLock());
    return incInt();
}

// No list of valid values is offered; the result is always empty.
int64_autovector_t IntegerBase::GetListOfValidValues(bool) { return {}; }

gcstring IntegerBase::ToString(bool verify, bool ignoreCache)
{
    int64_t v = GetValue(verify, ignoreCache);
    char buf[64];
    // The cast makes negative values print as two's complement in the hex form: -1 becomes
    // 0xFFFFFFFFFFFFFFFF. The MAC form uses only the low 48 bits.
    uint64_t u = static_cast<uint64_t>(v);
    switch (m_repr) {
    case HexNumber:
        std::snprintf(buf, sizeof buf, "0x%" PRIX64, u);
        break;
    case IPV4Address:
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned(u >> 24 & 255), unsigned(u >> 16 & 255),
                      unsigned(u >> 8 & 255), unsigned(u & 255));
        break;
    case MACAddress:
        std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", unsigned(u >> 40 & 255), unsigned(u >> 32 & 255),
                      unsigned(u >> 24 & 255), unsigned(u >> 16 & 255), unsigned(u >> 8 & 255), unsigned(u & 255));
        break;
    default:
        std::snprintf(buf, sizeof buf, "%" PRId64, v);
    }
    return buf;
}

void IntegerBase::FromString(const gcstring& text, bool verify)
{
    int64_t v;
    // Every text form is accepted whatever the representation; an IPv4-style text is accepted on a
    // HexNumber node, for example.
    if (!parseIntegerText(text.str(), v)) {
        std::string msg = std::string("Node '") + name() + "': '" + text.str() + "' is not an integer";
        GENICAM_THROW(InvalidArgumentException, msg.c_str());
    }
    SetValue(v, verify);
}

// ---- Integer

bool IntegerNode::configureElement(const char* tag, pugi::xml_node el)
{
    // The value source gets first claim on each element; only elements it does not handle reach
    // the base settings.
    return m_src.handle(*this, tag, el, false) || IntegerBase::configureElement(tag, el);
}

// A float result from the source is rounded to the nearest integer, not truncated.
int64_t IntegerNode::getInt(bool, bool ignoreCache) { return m_src.read(*this, ignoreCache).asRoundedInt(); }

void IntegerNode::setInt(int64_t v, bool verify) { m_src.write(*this, FValue::ofInt(v), verify); }

int64_t IntegerNode::minInt()
{
    // An explicit Min or pMin wins. Otherwise the target node's minimum is used, and with neither
    // the full int64 range applies.
    if (m_src.min.present)
        return numValue(m_src.min).asRoundedInt();
    if (NodeBase* target = m_src.target())
        return target->minInt();
    return INT64_MIN;
}

int64_t IntegerNode::maxInt()
{
    if (m_src.max.present)
        return numValue(m_src.max).asRoundedInt();
    if (NodeBase* target = m_src.target())
        return target->maxInt();
    return INT64_MAX;
}

int64_t IntegerNode::incInt()
{
    if (m_src.inc.present)
        return numValue(m_src.inc).asRoundedInt();
    // The dynamic_cast is needed because incInt is an IntegerBase member. A target of any other
    // kind yields a step of 1.
    if (auto target = dynamic_cast<IntegerBase*>(m_src.target()))
        return target->incInt();
    return 1;
}

// ---- IntConverter

int64_t IntConverterNode::getInt(bool, bool ignoreCache) { return m_conv.read(ignoreCache).i; }

void IntConverterNode::setInt(int64_t v, bool verify) { m_conv.write(FValue::ofInt(v), verify); }

int64_t IntConverterNode::minInt()
{
    // The converter may map the ends in reverse order, so the smaller mapped end is taken. If
    // mappedEnds fails, the range is unbounded.
    FValue a, b;
    return m_conv.mappedEnds(a, b) ? std::min(a.i, b.i) : INT64_MIN;
}

int64_t IntConverterNode::maxInt()
{
    FValue a, b;
    return m_conv.mappedEnds(a, b) ? std::max(a.i, b.i) : INT64_MAX;
}

} // namespace lmgenapi
