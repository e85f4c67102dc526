#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/ShaderExpression/ExpressionBinaryOperators.h"
#include "Runtime/ShaderExpression/Tests/ExpressionTestSupport.h"

namespace
{
using namespace expressiontest;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

ExpressionValue WithCount(ExpressionValue value, std::uint64_t count)
{
    value.count = count;
    return value;
}

ExpressionValue WithType(ExpressionValue value, std::int32_t baseType)
{
    value.baseType = baseType;
    return value;
}

struct Case
{
    const char* what;
    std::int32_t op;
    ExpressionValue left;
    ExpressionValue right;
    ExpressionValue expected;
};

void ExpectCases(const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        EXPECT_TRUE(SameValue(ApplyBinaryOperator(c.op, c.left, c.right), c.expected)) << c.what;
    }
}

TEST(ExpressionBinaryOperators, ShorterOperandsRepeatTheirLastElement)
{
    const Case cases[] = {
        {"scalar + vector", kOperatorPlus, Ints({10}), Ints({1, 2, 3, 4}), Ints({11, 12, 13, 14})},
        {"vector + scalar", kOperatorPlus, Ints({1, 2, 3, 4}), Ints({10}), Ints({11, 12, 13, 14})},
        {"two - four", kOperatorMinus, Ints({100, 200}), Ints({1, 2, 3, 4}), Ints({99, 198, 197, 196})},
        {"four - two", kOperatorMinus, Ints({100, 200, 300, 400}), Ints({1, 2}), Ints({99, 198, 298, 398})},
        {"three * two", kOperatorMultiply, Ints({1, 2, 3}), Ints({10, 100}), Ints({10, 200, 300})},
        {"comparison of two and three", kOperatorLess, Floats({1.0f, 5.0f}), Floats({2.0f, 4.0f, 6.0f}),
         Bools({1, 0, 1})},
        // A left operand without elements gives none, at the longer count, all zero.
        {"empty int left", kOperatorPlus, WithCount(Ints({7}), 0), Ints({1, 2, 3}), Ints({0, 0, 0})},
        // A right operand without elements stands in with its first storage element.
        {"empty int right", kOperatorPlus, Ints({1, 2}), WithCount(Ints({5}), 0), Ints({6, 7})},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(ExpressionBinaryOperators, WorkInTheLargerBaseType)
{
    const Case cases[] = {
        // int against float compares in float: 16777217 becomes 16777216.0.
        {"int == float", kOperatorEquals, Ints({16777217}), Floats({16777216.0f}), Bools({1})},
        {"int + float", kOperatorPlus, Ints({16777217}), Floats({0.0f}), Floats({16777216.0f})},
        {"float + int", kOperatorPlus, Floats({0.5f}), Ints({2}), Floats({2.5f})},
        {"bool + int", kOperatorPlus, Bools({1}), Ints({2}), Ints({3})},
        {"bool * float", kOperatorMultiply, Bools({1, 0}), Floats({2.5f}), Floats({2.5f, 0.0f})},
        {"bool == float", kOperatorEquals, Bools({1}), Floats({1.0f}), Bools({1})},
        // Bools have no arithmetic: the left operand comes back unchanged, with its own count.
        {"bool + bool", kOperatorPlus, Bools({1, 0}), Bools({1}), Bools({1, 0})},
        {"bool / bool", kOperatorDivide, Bools({0}), Bools({1, 1, 1}), Bools({0})},
        // Bool order: false < true.
        {"false < true", kOperatorLess, Bools({0}), Bools({1}), Bools({1})},
        {"true <= true", kOperatorLessEqual, Bools({1}), Bools({1}), Bools({1})},
        {"true > false", kOperatorGreater, Bools({1}), Bools({0}), Bools({1})},
        {"true >= false", kOperatorGreaterEqual, Bools({1}), Bools({0}), Bools({1})},
        {"false != false", kOperatorNotEquals, Bools({0}), Bools({0}), Bools({0})},
        // Int comparisons are signed.
        {"-1 < 1", kOperatorLess, Ints({-1}), Ints({1}), Bools({1})},
        {"int vector >=", kOperatorGreaterEqual, Ints({-5, 5, 0}), Ints({0, 5, 1}), Bools({0, 1, 0})},
        // A float working type keeps single precision.
        {"single-precision sum", kOperatorPlus, Floats({16777216.0f}), Floats({1.0f}), Floats({16777216.0f})},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(ExpressionBinaryOperators, LogicalOperatorsReadEveryTypeAsBool)
{
    const Case cases[] = {
        {"NaN && true", kOperatorAnd, Floats({kNaN}), Bools({1}), Bools({1})},
        {"-0.0 && true", kOperatorAnd, Floats({-0.0f}), Bools({1}), Bools({0})},
        {"0 && anything", kOperatorAnd, Ints({0}), Floats({3.0f}), Bools({0})},
        {"0 || 5", kOperatorOr, Ints({0}), Ints({5}), Bools({1})},
        {"0.0 || 0", kOperatorOr, Floats({0.0f}), Ints({0}), Bools({0})},
        {"vector && scalar", kOperatorAnd, Bools({1, 0, 1}), Bools({1}), Bools({1, 0, 1})},
        {"floats || ints", kOperatorOr, Floats({0.0f, 2.0f}), Ints({0, 0}), Bools({0, 1})},
        // A bool byte other than 0 or 1 (a vector constructor copies bits) passes through where the
        // right element decides, and counts as its number in comparisons.
        {"true && byte 7", kOperatorAnd, Bools({1}), Bools({7}), Bools({7})},
        {"false || byte 7", kOperatorOr, Bools({0}), Bools({7}), Bools({7})},
        {"byte 7 || false", kOperatorOr, Bools({7}), Bools({0}), Bools({1})},
        {"byte 7 == int 7", kOperatorEquals, Bools({7}), Ints({7}), Bools({1})},
        {"byte 2 > true", kOperatorGreater, Bools({2}), Bools({1}), Bools({1})},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(ExpressionBinaryOperators, FloatComparisonsFollowIeee)
{
    const std::int32_t orderings[] = {kOperatorLess, kOperatorLessEqual, kOperatorGreater,
                                      kOperatorGreaterEqual};
    for (std::int32_t op : orderings)
    {
        EXPECT_TRUE(SameValue(ApplyBinaryOperator(op, Floats({kNaN}), Floats({1.0f})), Bools({0}))) << op;
        EXPECT_TRUE(SameValue(ApplyBinaryOperator(op, Floats({1.0f}), Floats({kNaN})), Bools({0}))) << op;
        EXPECT_TRUE(SameValue(ApplyBinaryOperator(op, Ints({1}), Floats({kNaN})), Bools({0}))) << op;
    }
    const Case cases[] = {
        {"NaN == NaN", kOperatorEquals, Floats({kNaN}), Floats({kNaN}), Bools({0})},
        {"NaN != NaN", kOperatorNotEquals, Floats({kNaN}), Floats({kNaN}), Bools({1})},
        {"NaN != 1", kOperatorNotEquals, Floats({kNaN}), Ints({1}), Bools({1})},
        {"0.0 == -0.0", kOperatorEquals, Floats({0.0f}), Floats({-0.0f}), Bools({1})},
        {"-inf < inf", kOperatorLess, Floats({-kInfinity}), Floats({kInfinity}), Bools({1})},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(ExpressionBinaryOperators, IntArithmeticWrapsAndDivisionNeverTraps)
{
    const Case cases[] = {
        {"max + 1", kOperatorPlus, Ints({2147483647}), Ints({1}), Ints({-2147483647 - 1})},
        {"min - 1", kOperatorMinus, Ints({-2147483647 - 1}), Ints({1}), Ints({2147483647})},
        {"65536 * 65536", kOperatorMultiply, Ints({65536}), Ints({65536}), Ints({0})},
        {"max * 2", kOperatorMultiply, Ints({2147483647}), Ints({2}), Ints({-2})},
        {"min * -1", kOperatorMultiply, Ints({-2147483647 - 1}), Ints({-1}), Ints({-2147483647 - 1})},
        {"7 / -2", kOperatorDivide, Ints({7}), Ints({-2}), Ints({-3})},
        {"-7 / 2", kOperatorDivide, Ints({-7}), Ints({2}), Ints({-3})},
        // The two divisions the processor traps on have defined results.
        {"7 / 0", kOperatorDivide, Ints({7}), Ints({0}), Ints({0})},
        {"min / 0", kOperatorDivide, Ints({-2147483647 - 1}), Ints({0}), Ints({0})},
        {"min / -1", kOperatorDivide, Ints({-2147483647 - 1}), Ints({-1}), Ints({-2147483647 - 1})},
        {"vector with a zero divisor", kOperatorDivide, Ints({8, 8, 8}), Ints({2, 0, -4}), Ints({4, 0, -2})},
        {"bool divisor false", kOperatorDivide, Ints({5}), Bools({0}), Ints({0})},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(ExpressionBinaryOperators, FloatDivisionByZeroGivesInfinityOrNaN)
{
    EXPECT_TRUE(
        SameValue(ApplyBinaryOperator(kOperatorDivide, Floats({1.0f}), Floats({0.0f})), Floats({kInfinity})));
    EXPECT_TRUE(SameValue(ApplyBinaryOperator(kOperatorDivide, Floats({-1.0f}), Floats({0.0f})),
                          Floats({-kInfinity})));
    const ExpressionValue nan = ApplyBinaryOperator(kOperatorDivide, Floats({0.0f}), Ints({0}));
    EXPECT_EQ(nan.baseType, kBaseTypeFloat);
    EXPECT_EQ(nan.count, 1u);
    EXPECT_TRUE(std::isnan(ReadExpressionElement<float>(nan, 0)));
}

TEST(ExpressionBinaryOperators, OperandsWithoutAnElementTypeGiveTheLeftOperand)
{
    const ExpressionValue none = WithType(Ints({9, 9}), kBaseTypeNone);
    const ExpressionValue unknown = WithType(Ints({3}), 7);
    const ExpressionValue negative = WithType(Floats({1.0f}), -2);
    const Case cases[] = {
        {"int + none", kOperatorPlus, Ints({1, 2}), none, Ints({1, 2})},
        {"none + int", kOperatorPlus, none, Ints({1}), none},
        {"none == none", kOperatorEquals, none, none, none},
        {"none && true", kOperatorAnd, none, Bools({1}), none},
        {"true && none", kOperatorAnd, Bools({1}), none, Bools({1})},
        {"bool + none", kOperatorMultiply, Bools({1}), none, Bools({1})},
        // Base types from a caller's data that name no type.
        {"type 7 < int", kOperatorLess, unknown, Ints({1}), unknown},
        {"int < type 7", kOperatorLess, Ints({1}), unknown, Ints({1})},
        {"type -2 + int", kOperatorPlus, negative, Ints({1}), negative},
        {"int - type -2", kOperatorMinus, Ints({4}), negative, Ints({4})},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(ExpressionBinaryOperators, ResultsHoldAtMostFourElementsWithZeroStoragePastThem)
{
    // A comparison of scalars occupies one byte.
    const ExpressionValue flag = ApplyBinaryOperator(kOperatorGreater, Ints({2}), Ints({1}));
    EXPECT_TRUE(SameValue(flag, Bools({1})));
    for (size_t i = 1; i < sizeof(flag.data); ++i)
        EXPECT_EQ(flag.data[i], 0) << i;

    // Counts a caller filled in beyond four: four elements are read and written, no more.
    const ExpressionValue wide = WithCount(Ints({1, 2, 3, 4}), 16);
    EXPECT_TRUE(SameValue(ApplyBinaryOperator(kOperatorPlus, wide, Ints({1})), Ints({2, 3, 4, 5})));
    EXPECT_TRUE(
        SameValue(ApplyBinaryOperator(kOperatorMultiply, Ints({2}), WithCount(Ints({1, 2, 3, 4}), ~0ull)),
                  Ints({2, 4, 6, 8})));
    EXPECT_TRUE(SameValue(ApplyBinaryOperator(kOperatorEquals, wide, wide), Bools({1, 1, 1, 1})));
}

TEST(ExpressionBinaryOperators, UnaryAndUnknownCodesGiveTheEmptyValue)
{
    for (std::int32_t op : {std::int32_t(kOperatorNot), std::int32_t(kOperatorNegate), 14, -1, 1000})
        EXPECT_TRUE(SameValue(ApplyBinaryOperator(op, Ints({1}), Ints({2})), MakeEmptyExpressionValue()))
            << op;
}
} // namespace
