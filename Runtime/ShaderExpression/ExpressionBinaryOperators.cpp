#include "Runtime/ShaderExpression/ExpressionBinaryOperators.h"

#include <cstdint>
#include <iterator>
#include <type_traits>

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

// Writes count result elements, element i from the operands' elements leftIndex(i) and
// rightIndex(i), each read under its own operand's element type and converted to W.
template <class Operation, class W, class LeftElement, class RightElement, class LeftIndex, class RightIndex>
void ApplyToElements(ExpressionValue& result, const ExpressionValue& left, const ExpressionValue& right,
                     std::uint64_t count, LeftIndex leftIndex, RightIndex rightIndex)
{
    using ResultElement = typename Operation::template Result<W>;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const W l = ConvertExpressionElement<W>(ReadExpressionElement<LeftElement>(left, leftIndex(i)));
        const W r = ConvertExpressionElement<W>(ReadExpressionElement<RightElement>(right, rightIndex(i)));
        WriteExpressionElement<ResultElement>(result, i, Operation::Apply(l, r));
    }
}

// One operation in one working type for one pair of operand element types: count result
// elements, each operand read at the result's position or at its own last element, whichever
// comes first. A left operand without elements gives none; a right operand without elements
// stands in with its first storage element.
template <class Operation, class W, class LeftElement, class RightElement>
ExpressionValue EvaluateTyped(const ExpressionValue& left, const ExpressionValue& right, std::uint64_t count)
{
    using ResultElement = typename Operation::template Result<W>;
    ExpressionValue result = MakeZeroedExpressionValue(BaseTypeOf<ResultElement>(), count);
    const std::uint64_t leftCount = ClampExpressionCount(left.count);
    if (leftCount == 0)
        return result;
    const std::uint64_t rightCount = ClampExpressionCount(right.count);
    const auto same = [](std::uint64_t i) { return i; };
    const auto first = [](std::uint64_t) { return std::uint64_t(0); };
    // The shapes of nearly all arithmetic get loops of their own: equal lengths, and a vector
    // beside a scalar on either side.
    if (leftCount == count && rightCount == count)
        ApplyToElements<Operation, W, LeftElement, RightElement>(result, left, right, count, same, same);
    else if (leftCount == count && rightCount <= 1)
        ApplyToElements<Operation, W, LeftElement, RightElement>(result, left, right, count, same, first);
    else if (leftCount == 1 && rightCount == count)
        ApplyToElements<Operation, W, LeftElement, RightElement>(result, left, right, count, first, same);
    else
    {
        const std::uint64_t leftLast = leftCount - 1;
        const std::uint64_t rightLast = rightCount == 0 ? 0 : rightCount - 1;
        ApplyToElements<Operation, W, LeftElement, RightElement>(
            result, left, right, count, [leftLast](std::uint64_t i) { return i < leftLast ? i : leftLast; },
            [rightLast](std::uint64_t i) { return i < rightLast ? i : rightLast; });
    }
    return result;
}

// As many elements as the longer operand has, and at most four.
std::uint64_t ResultCount(const ExpressionValue& left, const ExpressionValue& right)
{
    return ClampExpressionCount(left.count > right.count ? left.count : right.count);
}

// Two scalars of the working type. The result is made where the caller wants it: built in a local
// and copied out, its narrow element store would stall the wide loads of the copy.
template <class Operation, class W>
ExpressionValue EvaluateScalars(const ExpressionValue& left, const ExpressionValue& right)
{
    using ResultElement = typename Operation::template Result<W>;
    ExpressionValue result = MakeZeroedExpressionValue(BaseTypeOf<ResultElement>(), 1);
    WriteExpressionElement<ResultElement>(
        result, 0, Operation::Apply(ReadExpressionElement<W>(left, 0), ReadExpressionElement<W>(right, 0)));
    return result;
}

// One operation in one working type: the operand element types are looked at once, and the
// routine made for that pair runs. An operand without an element type gives a copy of the left.
template <class Operation, class W>
ExpressionValue EvaluateElementwise(const ExpressionValue& left, const ExpressionValue& right)
{
    // Two scalars of the working type, the common case of keyword expressions, skip the loop.
    constexpr std::int32_t workingType = BaseTypeOf<W>();
    if (left.baseType == workingType && right.baseType == workingType && left.count == 1 && right.count == 1)
        return EvaluateScalars<Operation, W>(left, right);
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
    return kRoutines[left.baseType - 1][right.baseType - 1](left, right, ResultCount(left, right));
}

std::int32_t WorkingType(const ExpressionValue& left, const ExpressionValue& right)
{
    return left.baseType > right.baseType ? left.baseType : right.baseType;
}

template <class Operation>
ExpressionValue Logical(const ExpressionValue& left, const ExpressionValue& right)
{
    return EvaluateElementwise<Operation, ExpressionBoolElement>(left, right);
}

// Comparisons work in bool, int or float, arithmetic only in int or float; without such a working
// type the result is a copy of the left operand.
template <class Operation, bool kWorksInBool>
ExpressionValue InWorkingType(const ExpressionValue& left, const ExpressionValue& right)
{
    switch (WorkingType(left, right))
    {
    case kBaseTypeBool:
        if constexpr (kWorksInBool)
            return EvaluateElementwise<Operation, ExpressionBoolElement>(left, right);
        else
            return left;
    case kBaseTypeInt:
        return EvaluateElementwise<Operation, std::int32_t>(left, right);
    case kBaseTypeFloat:
        return EvaluateElementwise<Operation, float>(left, right);
    default:
        return left;
    }
}

template <class Operation>
ExpressionValue Compare(const ExpressionValue& left, const ExpressionValue& right)
{
    return InWorkingType<Operation, true>(left, right);
}

template <class Operation>
ExpressionValue Calculate(const ExpressionValue& left, const ExpressionValue& right)
{
    return InWorkingType<Operation, false>(left, right);
}

ExpressionValue NoOperation(const ExpressionValue&, const ExpressionValue&)
{
    return MakeEmptyExpressionValue();
}

// Indexed by operator code; the unary codes 8 and 9 have no binary routine.
constexpr ExpressionBinaryOperation kOperations[] = {
    &Logical<AndOperation>,
    &Logical<OrOperation>,
    &Compare<EqualsOperation>,
    &Compare<NotEqualsOperation>,
    &Compare<LessOperation>,
    &Compare<LessEqualOperation>,
    &Compare<GreaterOperation>,
    &Compare<GreaterEqualOperation>,
    &NoOperation,
    &NoOperation,
    &Calculate<PlusOperation>,
    &Calculate<MinusOperation>,
    &Calculate<MultiplyOperation>,
    &Calculate<DivideOperation>,
};
} // namespace

ExpressionBinaryOperation GetExpressionBinaryOperation(std::int32_t op)
{
    if (op < 0 || static_cast<std::size_t>(op) >= std::size(kOperations))
        return &NoOperation;
    return kOperations[op];
}

ExpressionValue ApplyBinaryOperator(std::int32_t op, const ExpressionValue& left,
                                    const ExpressionValue& right)
{
    return GetExpressionBinaryOperation(op)(left, right);
}
