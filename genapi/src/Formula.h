// The formula language of SwissKnife, IntSwissKnife, Converter and IntConverter nodes:
// parsed once into a flat expression tree, evaluated on every read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lmgenapi {

// A formula value: integer or floating point; integer operations stay exact.
struct FValue {
    bool isFloat = false;
    int64_t i = 0;
    double f = 0.0;

    static FValue ofInt(int64_t v) { FValue r; r.i = v; return r; }
    static FValue ofFloat(double v) { FValue r; r.isFloat = true; r.f = v; return r; }
    double asFloat() const { return isFloat ? f : static_cast<double>(i); }
    int64_t asInt() const;       // truncates, saturating at the int64 range, NaN gives 0
    int64_t asRoundedInt() const; // nearest integer, same saturation
    bool truthy() const { return isFloat ? f != 0.0 : i != 0; }
};

// Saturating double to int64 conversions (a plain cast of an out-of-range double is undefined).
int64_t saturatingTrunc(double v);
int64_t saturatingRound(double v);

class Formula {
public:
    // Maps a variable name to a slot number, or -1 when the name is unknown.
    using Resolver = std::function<int(const std::string& name)>;
    using Reader = std::function<FValue(int slot)>;

    // Raises InvalidArgumentException naming the fault for text that is not a formula or names an
    // unknown variable.
    void parse(const std::string& text, const Resolver& resolve);
    // floatMode evaluates every operand as floating point (SwissKnife, Converter); otherwise integer
    // operands stay integers (IntSwissKnife, IntConverter). Division by zero raises
    // InvalidArgumentException.
    FValue eval(const Reader& read, bool floatMode) const;
    bool empty() const { return m_root < 0; }
    // Slots the formula reads, each once.
    std::vector<int> slots() const;

private:
    enum class Op : uint8_t {
        Const, Var, Neg, BitNot, Not, Add, Sub, Mul, Div, Mod, Pow, Shl, Shr, BitAnd, BitOr, BitXor,
        And, Or, Eq, Ne, Lt, Gt, Le, Ge, Cond, Func
    };
    struct Node {
        Op op;
        uint8_t func = 0;
        uint16_t depth = 1;  // of the subtree rooted here
        int a = -1, b = -1, c = -1;
        int slot = -1;
        FValue k;
    };
    friend class FormulaParser;
    FValue evalNode(int n, const Reader& read, bool floatMode) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
};

} // namespace lmgenapi
