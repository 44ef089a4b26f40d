/*
 * Parses formula text into a flat array of nodes and evaluates it. FormulaParser uses precedence
 * climbing and asks a caller-given resolver to turn names into variable slots. Names it does not
 * resolve must match a fixed set of function names. Each node refers to its children by index into
 * m_nodes and stores its depth, which bounds evaluation recursion. eval walks from m_root and
 * reads variables through a caller-supplied reader. Integer arithmetic wraps in two's complement,
 * and one float operand makes an operation float. A formula must be parsed successfully before
 * eval, or eval throws.
 */
#include "Formula.h"

#include <GenICam.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace lmgenapi {

namespace {

// The enumerator order must match kFuncNames, because the parser stores the matching array index
// as the function id.
enum Func : uint8_t { fSGN, fNEG, fABS, fSQRT, fTRUNC, fFLOOR, fCEIL, fROUND, fSIN, fCOS, fTAN, fASIN, fACOS,
                      fATAN, fEXP, fLN, fLG, fE, fPI, fCount };
const char* const kFuncNames[fCount] = {"SGN", "NEG", "ABS", "SQRT", "TRUNC", "FLOOR", "CEIL", "ROUND", "SIN", "COS",
                                        "TAN", "ASIN", "ACOS", "ATAN", "EXP", "LN", "LG", "E", "PI"};
// Deep enough for every real description, shallow enough that parsing and evaluation (both
// recursive) cannot exhaust the stack: kMaxDepth bounds the parser's recursion, kMaxTreeDepth the
// depth of the expression tree (a long chain like 1+1+...+1 is deep without any nesting).
constexpr int kMaxDepth = 400;
constexpr int kMaxTreeDepth = 1000;

[[noreturn]] void fail(const std::string& what)
{
    GENICAM_THROW(InvalidArgumentException, what.c_str());
}

// Unsigned arithmetic wraps modulo 2^64, which avoids signed overflow. Converting back gives the
// two's complement result, e.g. INT64_MAX + 1 becomes INT64_MIN.
int64_t wrapAdd(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t wrapSub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t wrapMul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

} // namespace

int64_t saturatingTrunc(double v)
{
    // NaN becomes 0. Values at or beyond ±2^63 clamp to the int64 limits. Others truncate toward
    // zero, e.g. -2.7 gives -2.
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t saturatingRound(double v) { return saturatingTrunc(std::isnan(v) ? v : std::round(v)); }

int64_t FValue::asInt() const { return isFloat ? saturatingTrunc(f) : i; }
int64_t FValue::asRoundedInt() const { return isFloat ? saturatingRound(f) : i; }

// Precedence climbing over operators read straight from the text: one call per operand rather
// than one per precedence level, since loading a description parses thousands of formulas.
class FormulaParser {
public:
    FormulaParser(Formula& f, const std::string& text, const Formula::Resolver& resolve)
        : m_f(f), m_s(text), m_resolve(resolve) {}

    void run()
    {
        m_f.m_nodes.clear();
        m_f.m_nodes.reserve(m_s.size() / 2 + 1);  // at most one node per token
        // The root stays -1 unless the whole text parses, so a failed parse leaves a formula that
        // eval rejects.
        m_f.m_root = -1;
        int root = cond(0);
        skip();
        if (m_pos != m_s.size())
            fail("Formula '" + m_s + "': unexpected '" + m_s.substr(m_pos, 16) + "'");
        m_f.m_root = root;
    }

private:
    using Op = Formula::Op;
    struct Binary {
        Op op;
        int prec;  // higher binds tighter
        int len;   // characters of the operator
    };

    void skip()
    {
        while (m_pos < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_pos])))
            ++m_pos;
    }
    char peek(size_t ahead = 0) const { return m_pos + ahead < m_s.size() ? m_s[m_pos + ahead] : '\0'; }
    bool accept(char c)
    {
        skip();
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    // The binary operator at the current position, if any (ternary and '**' are handled apart).
    bool binaryAt(Binary& b)
    {
        skip();
        char c = peek(), d = peek(1);
        switch (c) {
        case '|': b = d == '|' ? Binary{Op::Or, 1, 2} : Binary{Op::BitOr, 3, 1}; return true;
        case '&': b = d == '&' ? Binary{Op::And, 2, 2} : Binary{Op::BitAnd, 5, 1}; return true;
        case '^': b = {Op::BitXor, 4, 1}; return true;
        case '=': b = {Op::Eq, 6, d == '=' ? 2 : 1}; return true;
        case '!':
            if (d != '=')
                return false;
            b = {Op::Ne, 6, 2};
            return true;
        case '<':
            // Two-character forms are tested before plain '<', so "<=" is not read as '<' followed
            // by '='.
            b = d == '>' ? Binary{Op::Ne, 6, 2} : d == '=' ? Binary{Op::Le, 7, 2} : d == '<' ? Binary{Op::Shl, 8, 2}
                                                                                        : Binary{Op::Lt, 7, 1};
            return true;
        case '>':
            b = d == '=' ? Binary{Op::Ge, 7, 2} : d == '>' ? Binary{Op::Shr, 8, 2} : Binary{Op::Gt, 7, 1};
            return true;
        case '+': b = {Op::Add, 9, 1}; return true;
        case '-': b = {Op::Sub, 9, 1}; return true;
        case '*':
            if (d == '*')
                return false;  // power binds tighter than unary minus, see power()
            b = {Op::Mul, 10, 1};
            return true;
        case '/': b = {Op::Div, 10, 1}; return true;
        case '%': b = {Op::Mod, 10, 1}; return true;
        default: return false;
        }
    }
    int add(Formula::Node node)
    {
        // A node's depth is one more than its deepest child, and leaves have depth 1. Example: a
        // chain of n additions reaches depth n+1, so 999 additions pass and 1000 fail.
        int depth = 0;
        for (int child : {node.a, node.b, node.c})
            if (child >= 0)
                depth = std::max(depth, static_cast<int>(m_f.m_nodes[static_cast<size_t>(child)].depth));
        if (depth + 1 > kMaxTreeDepth)
            fail("Formula '" + m_s.substr(0, 64) + "' is too long to evaluate");
        node.depth = static_cast<uint16_t>(depth + 1);
        m_f.m_nodes.push_back(node);
        return static_cast<int>(m_f.m_nodes.size() - 1);
    }
    int node(Op op, int a, int b = -1, int c = -1)
    {
        Formula::Node n;
        n.op = op;
        n.a = a;
        n.b = b;
        n.c = c;
        return add(n);
    }
    void enter(int depth)
    {
        // d counts recursion levels of the parser, which rise with parentheses and nested unary
        // operators even where the tree stays shallow.
        if (depth > kMaxDepth)
            fail("Formula '" + m_s.substr(0, 64) + "' is nested too deeply");
    }

    // cond := binary(lowest) [ '?' cond ':' cond ]
    int cond(int d)
    {
        enter(d);
        int c = binary(1, d + 1);
        if (!accept('?'))
            return c;
        // Both branches are parsed as full conditionals, so "a ? b : c ? d : e" nests to the
        // right.
        int a = cond(d + 1);
        if (!accept(':'))
            fail("Formula '" + m_s + "': ':' expected");
        int b = cond(d + 1);
        return node(Op::Cond, c, a, b);
    }
    // Left-associative binary operators of precedence minPrec and above.
    int binary(int minPrec, int d)
    {
        enter(d);
        int lhs = unary(d + 1);
        Binary b{};
        // Example "8-3-2": the right side is parsed at precedence 10, where '-' (9) stops it,
        // giving Sub(Sub(8,3),2) = 3. "1+2*3" gives Add(1, Mul(2,3)) because '*' (10) still binds
        // inside that call.
        while (binaryAt(b) && b.prec >= minPrec) {
            m_pos += static_cast<size_t>(b.len);
            int rhs = binary(b.prec + 1, d + 1);
            lhs = node(b.op, lhs, rhs);
        }
        return lhs;
    }
    int unary(int d)
    {
        enter(d);
        skip();
        char c = peek();
        Op op;
        if (c == '-')
            op = Op::Neg;
        else if (c == '+') {
            ++m_pos;
            // Unary plus adds no node.
            return unary(d + 1);
        } else if (c == '~')
            op = Op::BitNot;
        else if (c == '!' && peek(1) != '=')
            op = Op::Not;
        else
            return power(d);
        ++m_pos;
        // The operand is parsed through unary, which reaches power, so "-2**2" becomes
        // Neg(Pow(2,2)) = -4.
        return node(op, unary(d + 1));
    }
    // power := primary [ '**' unary ], right-associative through unary.
    int power(int d)
    {
        // The exponent goes through unary, which makes power right-associative: 2**3**2 is 2**9 =
        // 512, and 2**-1 is accepted.
        int a = primary(d);
        skip();
        if (peek() == '*' && peek(1) == '*') {
            m_pos += 2;
            a = node(Op::Pow, a, unary(d + 1));
        }
        return a;
    }
    int primary(int d)
    {
        skip();
        if (m_pos >= m_s.size())
            fail("Formula '" + m_s + "' ends early");
        char c = m_s[m_pos];
        if (c == '(') {
            ++m_pos;
            int a = cond(d + 1);
            if (!accept(')'))
                fail("Formula '" + m_s + "': ')' expected");
            return a;
        }
        // A leading '.' starts a number only when a digit follows, as in ".5".
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && m_pos + 1 < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_pos + 1]))))
            return number();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            return identifier(d);
        fail("Formula '" + m_s + "': unexpected '" + std::string(1, c) + "'");
    }
    int number()
    {
        Formula::Node n;
        n.op = Op::Const;
        const char* begin = m_s.c_str() + m_pos;
        char* end = nullptr;
        // At least one hex digit must follow 0x. The value is read as unsigned, so
        // 0xFFFFFFFFFFFFFFFF becomes -1.
        if (begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
            if (!std::isxdigit(static_cast<unsigned char>(begin[2])))
                fail("Formula '" + m_s + "': bad hexadecimal number");
            uint64_t v = std::strtoull(begin + 2, &end, 16);
            n.k = FValue::ofInt(static_cast<int64_t>(v));
        } else {
            size_t p = 0;
            bool isFloat = false;
            while (std::isdigit(static_cast<unsigned char>(begin[p])))
                ++p;
            if (begin[p] == '.') {
                isFloat = true;
                ++p;
                while (std::isdigit(static_cast<unsigned char>(begin[p])))
                    ++p;
            }
            // An 'e' counts as an exponent only with digits after it, optionally signed. "2E5" is
            // a float; in "2e" the 'e' is left unread and run then fails on it.
            if ((begin[p] == 'e' || begin[p] == 'E') &&
                (std::isdigit(static_cast<unsigned char>(begin[p + 1])) ||
                 ((begin[p + 1] == '+' || begin[p + 1] == '-') && std::isdigit(static_cast<unsigned char>(begin[p + 2])))))
                isFloat = true;
            if (isFloat) {
                n.k = FValue::ofFloat(std::strtod(begin, &end));
            } else {
                // Read as unsigned and cast, so 9223372036854775808 becomes INT64_MIN.
                uint64_t v = std::strtoull(begin, &end, 10);
                n.k = FValue::ofInt(static_cast<int64_t>(v));
            }
        }
        // Advances by exactly what strtod or strtoull consumed.
        m_pos += static_cast<size_t>(end - begin);
        return add(n);
    }
    int identifier(int d)
    {
        size_t start = m_pos;
        while (m_pos < m_s.size() &&
               (std::isalnum(static_cast<unsigned char>(m_s[m_pos])) || m_s[m_pos] == '_' || m_s[m_pos] == '.'))
            ++m_pos;
        std::string name = m_s.substr(start, m_pos - start);
        skip();
        // Only a name not followed by '(' is offered to the resolver, and before any function
        // lookup. A resolvable name such as PI therefore reads the variable.
        bool call = peek() == '(';
        if (!call) {
            int slot = m_resolve ? m_resolve(name) : -1;
            if (slot >= 0) {
                Formula::Node n;
                n.op = Op::Var;
                n.slot = slot;
                return add(n);
            }
        }
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
        int func = -1;
        // Matched without regard to case, so "sqrt" and "Sqrt" both name SQRT.
        for (int i = 0; i < fCount; ++i)
            if (upper == kFuncNames[i])
                func = i;
        if (func < 0)
            fail("Formula '" + m_s + "': unknown name '" + name + "'");
        Formula::Node n;
        n.op = Op::Func;
        n.func = static_cast<uint8_t>(func);
        // E and PI take no argument; an empty "()" after them is allowed.
        if (func == fE || func == fPI) {
            if (call) {
                ++m_pos;
                if (!accept(')'))
                    fail("Formula '" + m_s + "': " + name + " takes no argument");
            }
            return add(n);
        }
        if (!call)
            fail("Formula '" + m_s + "': '(' expected after " + name);
        ++m_pos;
        n.a = cond(d + 1);
        // Only ROUND takes a second argument, the number of decimal digits.
        if (func == fROUND && accept(','))
            n.b = cond(d + 1);
        if (!accept(')'))
            fail("Formula '" + m_s + "': ')' expected after the argument of " + name);
        return add(n);
    }

    Formula& m_f;
    const std::string& m_s;
    const Formula::Resolver& m_resolve;
    size_t m_pos = 0;
};

void Formula::parse(const std::string& text, const Resolver& resolve)
{
    FormulaParser(*this, text, resolve).run();
}

std::vector<int> Formula::slots() const
{
    // Each slot is listed once, in order of first appearance.
    std::vector<int> out;
    for (const Node& n : m_nodes)
        if (n.op == Op::Var && std::find(out.begin(), out.end(), n.slot) == out.end())
            out.push_back(n.slot);
    return out;
}

FValue Formula::eval(const Reader& read, bool floatMode) const
{
    if (m_root < 0)
        GENICAM_THROW(LogicalErrorException, "Empty formula evaluated");
    return evalNode(m_root, read, floatMode);
}

FValue Formula::evalNode(int idx, const Reader& read, bool floatMode) const
{
    // Recursion depth is bounded by the node depths that add checked at parse time.
    const Node& n = m_nodes[static_cast<size_t>(idx)];
    auto sub = [&](int i) { return evalNode(i, read, floatMode); };
    auto flt = [&](double v) { return FValue::ofFloat(v); };
    auto integer = [&](int64_t v) { return FValue::ofInt(v); };
    switch (n.op) {
    case Op::Const:
        // In float mode leaves turn float, so every operation above them also runs in float.
        return floatMode ? flt(n.k.asFloat()) : n.k;
    case Op::Var: {
        FValue v = read(n.slot);
        return floatMode ? flt(v.asFloat()) : v;
    }
    case Op::Neg: {
        FValue a = sub(n.a);
        // Integer negation wraps, so -INT64_MIN stays INT64_MIN.
        return a.isFloat ? flt(-a.f) : integer(wrapSub(0, a.i));
    }
    case Op::BitNot:
        return integer(~sub(n.a).asInt());
    case Op::Not:
        return integer(sub(n.a).truthy() ? 0 : 1);
    case Op::And:
        // C++ short-circuiting means b is not evaluated when a decides the result; the result is 1
        // or 0.
        return integer(sub(n.a).truthy() && sub(n.b).truthy() ? 1 : 0);
    case Op::Or:
        return integer(sub(n.a).truthy() || sub(n.b).truthy() ? 1 : 0);
    case Op::Cond:
        // Only the chosen branch is evaluated.
        return sub(n.a).truthy() ? sub(n.b) : sub(n.c);
    case Op::Func: {
        if (n.func == fE)
            return flt(std::exp(1.0));
        if (n.func == fPI)
            return flt(std::acos(-1.0));
        FValue a = sub(n.a);
        double x = a.asFloat();
        switch (n.func) {
        case fSGN:
            return a.isFloat ? flt(x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0)) : integer(a.i > 0 ? 1 : (a.i < 0 ? -1 : 0));
        case fNEG:
            return a.isFloat ? flt(-x) : integer(wrapSub(0, a.i));
        case fABS:
            return a.isFloat ? flt(std::fabs(x)) : integer(a.i < 0 ? wrapSub(0, a.i) : a.i);
        case fSQRT: return flt(std::sqrt(x));
        case fTRUNC: return a.isFloat ? flt(std::trunc(x)) : a;
        case fFLOOR: return a.isFloat ? flt(std::floor(x)) : a;
        case fCEIL: return a.isFloat ? flt(std::ceil(x)) : a;
        case fROUND: {
            // Example: ROUND(1234.5678, 2) scales by 100, rounds 123456.78 to 123457 and gives
            // 1234.57. ROUND(1234, -2) turns float: 12.34 rounds to 12, giving 1200.
            int64_t digits = n.b >= 0 ? sub(n.b).asInt() : 0;
            if (!a.isFloat && digits >= 0)
                return a;
            // Digits are clamped to [-20, 20] before the power of ten is taken.
            digits = std::max<int64_t>(-20, std::min<int64_t>(20, digits));
            double scale = std::pow(10.0, static_cast<double>(digits));
            return flt(std::round(x * scale) / scale);
        }
        case fSIN: return flt(std::sin(x));
        case fCOS: return flt(std::cos(x));
        case fTAN: return flt(std::tan(x));
        case fASIN: return flt(std::asin(x));
        case fACOS: return flt(std::acos(x));
        case fATAN: return flt(std::atan(x));
        case fEXP: return flt(std::exp(x));
        case fLN: return flt(std::log(x));
        case fLG: return flt(std::log10(x));
        default: break;
        }
        GENICAM_THROW(LogicalErrorException, "Unknown formula function");
    }
    default:
        break;
    }

    // Both operands are evaluated before the operator; one float operand makes the operation
    // float.
    FValue a = sub(n.a);
    FValue b = sub(n.b);
    bool useFloat = a.isFloat || b.isFloat;
    switch (n.op) {
    case Op::Add: return useFloat ? flt(a.asFloat() + b.asFloat()) : integer(wrapAdd(a.i, b.i));
    case Op::Sub: return useFloat ? flt(a.asFloat() - b.asFloat()) : integer(wrapSub(a.i, b.i));
    case Op::Mul: return useFloat ? flt(a.asFloat() * b.asFloat()) : integer(wrapMul(a.i, b.i));
    case Op::Div:
        if (useFloat) {
            if (b.asFloat() == 0.0)
                GENICAM_THROW(InvalidArgumentException, "Formula divides by zero");
            return flt(a.asFloat() / b.asFloat());
        }
        if (b.i == 0)
            GENICAM_THROW(InvalidArgumentException, "Formula divides by zero");
        // INT64_MIN / -1 would overflow, so division by -1 uses wrapping negation instead. Other
        // integer division truncates toward zero: -7/2 gives -3.
        if (b.i == -1)
            return integer(wrapSub(0, a.i));
        return integer(a.i / b.i);
    case Op::Mod:
        if (useFloat) {
            if (b.asFloat() == 0.0)
                GENICAM_THROW(InvalidArgumentException, "Formula divides by zero");
            return flt(std::fmod(a.asFloat(), b.asFloat()));
        }
        if (b.i == 0)
            GENICAM_THROW(InvalidArgumentException, "Formula divides by zero");
        // Same overflow case as division: any value mod -1 is 0. Otherwise the sign follows the
        // dividend: -7 % 2 gives -1.
        if (b.i == -1)
            return integer(0);
        return integer(a.i % b.i);
    case Op::Pow:
        // A negative integer exponent gives a float, e.g. 2**-1 = 0.5.
        if (useFloat || b.i < 0)
            return flt(std::pow(a.asFloat(), b.asFloat()));
        {
            int64_t result = 1, base = a.i;
            // Square-and-multiply with wrapping products. Example 3**5: e=5 sets result 3 and base
            // 9; e=2 sets base 81; e=1 sets result 243. The loop ends early once result is 0.
            for (int64_t e = b.i; e > 0 && result != 0; e >>= 1) {
                if (e & 1)
                    result = wrapMul(result, base);
                base = wrapMul(base, base);
            }
            return integer(result);
        }
    case Op::Shl: {
        int64_t s = b.asInt();
        // Shift counts outside 0..63 give 0. The shift itself runs on the unsigned value.
        return integer(s < 0 || s > 63 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a.asInt()) << s));
    }
    case Op::Shr: {
        int64_t v = a.asInt(), s = b.asInt();
        // Shifting by a count outside 0..63 gives the sign fill: -1 for negative values, 0
        // otherwise.
        if (s < 0 || s > 63)
            return integer(v < 0 ? -1 : 0);
        return integer(v >> s);
    }
    case Op::BitAnd: return integer(a.asInt() & b.asInt());
    case Op::BitOr: return integer(a.asInt() | b.asInt());
    case Op::BitXor: return integer(a.asInt() ^ b.asInt());
    // Comparisons yield integer 1 or 0.
    case Op::Eq: return integer(useFloat ? a.asFloat() == b.asFloat() : a.i == b.i);
    case Op::Ne: return integer(useFloat ? a.asFloat() != b.asFloat() : a.i != b.i);
    case Op::Lt: return integer(useFloat ? a.asFloat() < b.asFloat() : a.i < b.i);
    case Op::Gt: return integer(useFloat ? a.asFloat() > b.asFloat() : a.i > b.i);
    case Op::Le: return integer(useFloat ? a.asFloat() <= b.asFloat() : a.i <= b.i);
    case Op::Ge: return integer(useFloat ? a.asFloat() >= b.asFloat() : a.i >= b.i);
    default: break;
    }
    GENICAM_THROW(LogicalErrorException, "Unknown formula operator");
}

} // namespace lmgenapi
