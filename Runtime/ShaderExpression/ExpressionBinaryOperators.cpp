#include "Runtime/ShaderExpression/ExpressionBinaryOperators.h"

#include <cstdint>

#include "Runtime/ShaderExpression/ExpressionConversions.h"

namespace
{
// The element operations. Each gives Result<W> for its working type W: bool for the logical
// operators and the comparisons, W itself for arithmetic.
struct AndOperation
{
    template <class W>
    using Result = ExpressionBoolElement;
    // A true left element lets the right byte through unchanged, as the right element decides.
    static ExpressionBoolElement Apply(ExpressionBoolElement left, ExpressionBoolElement right)
    {
        return left != 0 ? right : 0;
    }
};

struct OrOperation
{
    template <class W>
    using Result = ExpressionBoolElement;
    static ExpressionBoolElement Apply(ExpressionBoolElement left, ExpressionBoolElement right)
    {
        return left != 0 ? 1 : right;
    }
};

// Comparisons of bool elements compare their bytes as numbers (false < true); float comparisons
// are IEEE-754: NaN equals nothing and orders with nothing.
#define EXPRESSION_COMPARISON(Name, symbol)                                                                  \
    struct Name                                                                                              \
    {                                                                                                        \
        template <class W>                                                                                   \
        using Result = ExpressionBoolElement;                                                                \
        template <class W>                                                                                   \
        static ExpressionBoolElement Apply(W left, W right)                                                  \
        {                                                                                                    \
            return left symbol right ? 1 : 0;                                                                \
        }                                                                                                    \
    };
EXPRESSION_COMPARISON(EqualsOperation, ==)
EXPRESSION_COMPARISON(NotEqualsOperation, !=)
EXPRESSION_COMPARISON(LessOperation, <)
EXPRESSION_COMPARISON(LessEqualOperation, <=)
EXPRESSION_COMPARISON(GreaterOperation, >)
EXPRESSION_COMPARISON(GreaterEqualOperation, >=)
#undef EXPRESSION_COMPARISON

// Int arithmetic works on the unsigned bits, so it wraps modulo 2^32 without undefined behaviour.
inline std::uint32_t Bits(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

struct PlusOperation
{
    template <class W>
    using Result = W;
    static std::int32_t Apply(std::int32_t left, std::int32_t right)
    {
        return static_cast<std::int32_t>(Bits(left) + Bits(right));
    }
    static float Apply(float left, float right) { return left + right; }
};

struct MinusOperation
{
    template <class W>
    using Result = W;
    static std::int32_t Apply(std::int32_t left, std::int32_t right)
    {
        return static_cast<std::int32_t>(Bits(left) - Bits(right));
    }
    static float Apply(float left, float right) { return left - right; }
};

struct MultiplyOperation
{
    template <class W>
    using Result = W;
    static std::int32_t Apply(std::int32_t left, std::int32_t right)
    {
        return static_cast<std::int32_t>(Bits(left) * Bits(right));
    }
    static float Apply(float left, float right) { return left * right; }
};

struct DivideOperation
{
    template <class W>
    using Result = W;
    // The two int divisions the processor traps on get defined results: the quotient by 0 is 0,
    // and -2147483648 / -1, whose true quotient does not fit, wraps to -2147483648.
    static std::int32_t Apply(std::int32_t left, std::int32_t right)
    {
        if (right == 0)
            return 0;
        if (left == INT32_MIN && right == -1)
            return INT32_MIN;
        return left / right;
    }
    // IEEE-754: a non-zero value over 0 is an infinity, 0 over 0 is NaN.
    static float Apply(float left, float right) { return left / right; }
};

template <class Element>
constexpr std::int32_t BaseTypeOf()
{
    if constexpr (std::is_same_v<Element, ExpressionBoolElement>)
        return kBaseTypeBool;
    else if constexpr (std::is_same_v<Element, std::int32_t>)
        return kBaseTypeInt;
    else
        return kBaseTypeFloat;
}

using ElementwiseRoutine = ExpressionValue (*)(const ExpressionValue&, const ExpressionValue&, std::uint64_t);

// One operation in one working type for one pair of operand element types: count result
// elements, each operand read at the result's position or at its own last element, whichever
// comes first. A left operand without elements gives no elements.
template <class Operation, class W, class LeftElement, class RightElement>
ExpressionValue EvaluateTyped(const ExpressionValue& left, const ExpressionValue& right, std::uint64_t count)
{
    using ResultElement = typename Operation::template Result<W>;
    ExpressionValue result = MakeZeroedExpressionValue(BaseTypeOf<ResultElement>(), count);
    const std::uint64_t leftCount = ClampExpressionCount(left.count);
    if (leftCount == 0)
        return result;
    const std::uint64_t leftLast = leftCount - 1;
    const std::uint64_t rightCount = ClampExpressionCount(right.count);
    const std::uint64_t rightLast = rightCount == 0 ? 0 : rightCount - 1;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const W l = ConvertExpressionElement<W>(
            ReadExpressionElement<LeftElement>(left, i < leftLast ? i : leftLast));
        const W r = ConvertExpressionElement<W>(
            ReadExpressionElement<RightElement>(right, i < rightLast ? i : rightLast));
        WriteExpressionElement<ResultElement>(result, i, Operation::Apply(l, r));
    }
    return result;
}

// One operation in one working type: the operand element types are looked at once, and the
// routine made for that pair runs. An operand without an element type gives a copy of the left.
template <class Operation, class W>
ExpressionValue EvaluateElementwise(const ExpressionValue& left, const ExpressionValue& right,
                                    std::uint64_t count)
{
    if (!IsExpressionElementType(left.baseType) || !IsExpressionElementType(right.baseType))
        return left;
    using B = ExpressionBoolElement;
    using I = std::int32_t;
    using F = float;
    static constexpr ElementwiseRoutine kRoutines[3][3] = {
        {&EvaluateTyped<Operation, W, B, B>, &EvaluateTyped<Operation, W, B, I>,
         &EvaluateTyped<Operation, W, B, F>},
        {&EvaluateTyped<Operation, W, I, B>, &EvaluateTyped<Operation, W, I, I>,
         &EvaluateTyped<Operation, W, I, F>},
        {&EvaluateTyped<Operation, W, F, B>, &EvaluateTyped<Operation, W, F, I>,
         &EvaluateTyped<Operation, W, F, F>},
    };
    return kRoutines[left.baseType - 1][right.baseType - 1](left, right, count);
}

std::int32_t WorkingType(const ExpressionValue& left, const ExpressionValue& right)
{
    return left.baseType > right.baseType ? left.baseType : right.baseType;
}

template <class Operation>
ExpressionValue Compare(const ExpressionValue& left, const ExpressionValue& right, std::uint64_t count)
{
    switch (WorkingType(left, right))
    {
    case kBaseTypeBool:
        return EvaluateElementwise<Operation, ExpressionBoolElement>(left, right, count);
    case kBaseTypeInt:
        return EvaluateElementwise<Operation, std::int32_t>(left, right, count);
    case kBaseTypeFloat:
        return EvaluateElementwise<Operation, float>(left, right, count);
    default:
        return left;
    }
}

template <class Operation>
ExpressionValue Calculate(const ExpressionValue& left, const ExpressionValue& right, std::uint64_t count)
{
    switch (WorkingType(left, right))
    {
    case kBaseTypeInt:
        return EvaluateElementwise<Operation, std::int32_t>(left, right, count);
    case kBaseTypeFloat:
        return EvaluateElementwise<Operation, float>(left, right, count);
    default:
        return left;
    }
}
} // namespace

ExpressionValue ApplyBinaryOperator(std::int32_t op, const ExpressionValue& left,
                                    const ExpressionValue& right)
{
    const std::uint64_t count = ClampExpressionCount(left.count > right.count ? left.count : right.count);
    switch (op)
    {
    case kOperatorAnd:
        return EvaluateElementwise<AndOperation, ExpressionBoolElement>(left, right, count);
    case kOperatorOr:
        return EvaluateElementwise<OrOperation, ExpressionBoolElement>(left, right, count);
    case kOperatorEquals:
        return Compare<EqualsOperation>(left, right, count);
    case kOperatorNotEquals:
        return Compare<NotEqualsOperation>(left, right, count);
    case kOperatorLess:
        return Compare<LessOperation>(left, right, count);
    case kOperatorLessEqual:
        return Compare<LessEqualOperation>(left, right, count);
    case kOperatorGreater:
        return Compare<GreaterOperation>(left, right, count);
    case kOperatorGreaterEqual:
        return Compare<GreaterEqualOperation>(left, right, count);
    case kOperatorPlus:
        return Calculate<PlusOperation>(left, right, count);
    case kOperatorMinus:
        return Calculate<MinusOperation>(left, right, count);
    case kOperatorMultiply:
        return Calculate<MultiplyOperation>(left, right, count);
    case kOperatorDivide:
        return Calculate<DivideOperation>(left, right, count);
    default:
        return MakeEmptyExpressionValue();
    }
}
