#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/ShaderExpression/Tests/ExpressionTestSupport.h"

namespace
{
using namespace expressiontest;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Texts without variables: the tree's value and the messages of its checks.
struct ConstantCase
{
    const char* text;
    ExpressionValue expected;
    const char* messages;
};

void ExpectConstantCases(const ConstantCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ConstantCase& c = cases[i];
        ParsedText parsed(c.text);
        ASSERT_EQ(parsed.result, 0) << c.text << ": " << parsed.Errors();
        ExpressionValueArray values;
        EXPECT_TRUE(SameValue(parsed.Evaluate(values), c.expected)) << c.text;
        EXPECT_EQ(parsed.Errors(), c.messages) << c.text;
        EXPECT_EQ(parsed.context.typeError, c.messages[0] != 0) << c.text;
    }
}

ExpressionValue FloatBitsOfInt(std::initializer_list<std::int32_t> elements)
{
    ExpressionValue value = Ints(elements);
    value.baseType = kBaseTypeFloat;
    return value;
}

TEST(ExpressionNodes, VectorConstructorsTakeScalarsOfTheirOwnType)
{
    const ConstantCase cases[] = {
        {"vec3(2.0)", Floats({2.0f, 2.0f, 2.0f}), ""},
        {"vec4(1.0, 2.0, 3.0, 4.0)", Floats({1.0f, 2.0f, 3.0f, 4.0f}), ""},
        {"ivec3(1, -2, 3)", Ints({1, -2, 3}), ""},
        {"uvec2(7)", Ints({7, 7}), ""},
        {"bvec4(true, false, true, false)", Bools({1, 0, 1, 0}), ""},
        // Literals are not converted: an int in a float vector keeps its bits, and is reported once
        // per position it fills.
        {"vec4(1)", FloatBitsOfInt({1, 1, 1, 1}),
         "Invalid vector constructor parameter\nInvalid vector constructor parameter\n"
         "Invalid vector constructor parameter\nInvalid vector constructor parameter\n"},
        {"vec2(1, 2)", FloatBitsOfInt({1, 2}),
         "Invalid vector constructor parameter\nInvalid vector constructor parameter\n"},
        {"vec2(vec2(1.0, 2.0), 3.0)", Floats({1.0f, 3.0f}),
         "Invalid vector constructor parameter; elementcount > 1\n"},
        {"ivec2(vec2(1.5, 2.0), 3)", Ints({0x3fc00000, 3}),
         "Invalid vector constructor parameter\nInvalid vector constructor parameter; elementcount > 1\n"},
        // A bool vector takes each argument's first byte.
        {"bvec2(1, 0)", Bools({1, 0}),
         "Invalid vector constructor parameter\nInvalid vector constructor parameter\n"},
    };
    ExpectConstantCases(cases, std::size(cases));
}

TEST(ExpressionNodes, BoolVectorsKeepOneBytePerElement)
{
    const ConstantCase cases[] = {
        {"bvec2(true, false).y", Bools({0}), ""},
        {"bvec2(true, false).yx", Bools({0, 1}), ""},
        {"!bvec2(true, false)", Bools({0, 1}), ""},
        {"bvec3(true, false, true) == bvec3(true, true, true)", Bools({1, 0, 1}), ""},
        {"bvec2(true, false) && true", Bools({1, 0}), ""},
    };
    ExpectConstantCases(cases, std::size(cases));
}

TEST(ExpressionNodes, CastsConvertTheFirstElement)
{
    const ConstantCase cases[] = {
        {"(int)2.9", Ints({2}), ""},
        {"(int)-2.9", Ints({-2}), ""},
        {"(int)vec3(1.5, 2.5, 3.5)", Ints({1}), ""},
        {"(int)true", Ints({1}), ""},
        {"(bool)0.0", Bools({0}), ""},
        {"(bool)-0.0", Bools({0}), ""},
        {"(bool)7", Bools({1}), ""},
        {"(float)true", Floats({1.0f}), ""},
        {"(float)16777217", Floats({16777216.0f}), ""},
        {"(float)2.5", Floats({2.5f}), ""},
        {"(bool)bvec2(false, true)", Bools({0}), ""},
        // NaN and floats outside the int range give the smallest int.
        {"(int)(0.0 / 0.0)", Ints({-2147483647 - 1}), ""},
        {"(int)(1.0 / 0.0)", Ints({-2147483647 - 1}), ""},
        {"(int)3000000000.0", Ints({-2147483647 - 1}), ""},
        {"(int)-2147483648.0", Ints({-2147483647 - 1}), ""},
        {"(int)2147483520.0", Ints({2147483520}), ""},
        {"(bool)(0.0 / 0.0)", Bools({1}), ""},
    };
    ExpectConstantCases(cases, std::size(cases));
}

TEST(ExpressionNodes, UnaryOperators)
{
    const ConstantCase cases[] = {
        {"-true", Bools({1}), ""}, // a bool operand comes back unchanged
        {"!2", Bools({0}), ""},
        {"!0", Bools({1}), ""},
        {"!0.0", Bools({1}), ""},
        {"!(0.0 / 0.0)", Bools({0}), ""},
        {"-ivec3(1, -2, 0)", Ints({-1, 2, 0}), ""},
        {"-2147483648", Ints({-2147483647 - 1}), ""},
        {"-vec2(1.5, 0.0)", Floats({-1.5f, -0.0f}), ""},
        {"!vec2(0.0, 3.0)", Bools({1, 0}), ""},
    };
    ExpectConstantCases(cases, std::size(cases));

    // Negation flips the sign bit alone, so a NaN keeps its payload.
    ParsedText nan("-(0.0 / 0.0)");
    ExpressionValueArray values;
    const ExpressionValue quotient = ParsedText("0.0 / 0.0").Evaluate(values);
    const ExpressionValue negated = nan.Evaluate(values);
    EXPECT_EQ(ReadExpressionElement<std::uint32_t>(negated, 0),
              ReadExpressionElement<std::uint32_t>(quotient, 0) ^ 0x80000000u);
}

TEST(ExpressionNodes, BinaryChecksReportAndRecordTypes)
{
    struct Case
    {
        const char* text;
        std::int32_t recordedType;
        const char* messages;
    };
    const Case cases[] = {
        {"1.0 + 1", kBaseTypeFloat, "Mismatching base types for binary op\n"},
        {"1 + 1.0", kBaseTypeInt, "Mismatching base types for binary op\n"},
        {"true || 1", kBaseTypeBool, "Mismatching base types for binary op\n"},
        {"1 || true", kBaseTypeBool,
         "Mismatching base types for binary op\nBin op AND requires boolean inputs\n"},
        {"1 && 2", kBaseTypeBool, "Bin op AND requires boolean inputs\n"},
        {"x && 2", kBaseTypeBool, "Bin op AND requires boolean inputs\n"},
        {"x + 2.0", kBaseTypeFloat, ""},
        {"x + y", kBaseTypeNone, ""},
        {"1 < 2.0", kBaseTypeBool, "Mismatching base types for binary op\n"},
        {"vec2(1.0, 2.0) * 2.0", kBaseTypeFloat, ""},
        {"(int)x", kBaseTypeInt, ""},
        {"-x", kBaseTypeNone, ""},
        {"!x", kBaseTypeBool, ""},
        {"x.xy", kBaseTypeNone, ""},
        {"x = 1.0", kBaseTypeFloat, ""},
        {"x.yz = vec2(1.0, 2.0) + 1", kBaseTypeFloat, "Mismatching base types for binary op\n"},
    };
    for (const Case& c : cases)
    {
        ParsedText parsed(c.text);
        ASSERT_EQ(parsed.result, 0) << c.text;
        EXPECT_EQ(parsed.context.root->GetResultType(), c.recordedType) << c.text;
        EXPECT_EQ(parsed.Errors(), c.messages) << c.text;
        EXPECT_EQ(parsed.context.typeError, c.messages[0] != 0) << c.text;
    }
}

// Texts over one variable a, in slot 0: the result, and the slot afterwards.
struct VariableCase
{
    const char* text;
    ExpressionValue before;
    ExpressionValue result;
    ExpressionValue after;
};

TEST(ExpressionNodes, SwizzlesAndAssignmentsReadAndWriteTheSlot)
{
    const ExpressionValue a = Floats({1.0f, 2.0f, 3.0f});
    const VariableCase cases[] = {
        {"a.x = 5.0", a, Floats({5.0f, 2.0f, 3.0f}), Floats({5.0f, 2.0f, 3.0f})},
        {"a.zx = vec2(7.0, 8.0)", a, Floats({8.0f, 2.0f, 7.0f}), Floats({8.0f, 2.0f, 7.0f})},
        // A scalar is not repeated across the swizzle: the second component gets the value's zero.
        {"a.xy = 1.0", a, Floats({1.0f, 0.0f, 3.0f}), Floats({1.0f, 0.0f, 3.0f})},
        // A plain assignment replaces type and count.
        {"a = 1; a", a, Ints({1}), Ints({1})},
        {"a.zyx", a, Floats({3.0f, 2.0f, 1.0f}), a},
        {"a.xxxx", a, Floats({1.0f, 1.0f, 1.0f, 1.0f}), a},
        // A component past the value's count reads its storage, zero for computed values.
        {"(a * 1.0).w", a, Floats({0.0f}), a},
        {"vec2(1.0, 2.0).w", a, Floats({0.0f}), a},
        // A swizzled value of another type is converted to the slot's type.
        {"a.y = 7", a, Floats({1.0f, 7.0f, 3.0f}), Floats({1.0f, 7.0f, 3.0f})},
        {"a.x = 2.75", Ints({1, 2}), Ints({2, 2}), Ints({2, 2})},
        {"a.y = true", Ints({1, 2}), Ints({1, 1}), Ints({1, 1})},
        {"a.xy = vec2(0.0, 3.0)", Bools({1, 1}), Bools({0, 1}), Bools({0, 1})},
        // A component beyond the slot's count is written within its storage; the count stays.
        {"a.w = 9.0; a", Floats({1.0f, 2.0f}),
         []
         {
             ExpressionValue v = Floats({1.0f, 2.0f, 0.0f, 9.0f});
             v.count = 2;
             return v;
         }(),
         []
         {
             ExpressionValue v = Floats({1.0f, 2.0f, 0.0f, 9.0f});
             v.count = 2;
             return v;
         }()},
        // A slot that holds no typed value has no elements to write.
        {"a.x = 1.0", MakeEmptyExpressionValue(), MakeEmptyExpressionValue(), MakeEmptyExpressionValue()},
    };
    for (const VariableCase& c : cases)
    {
        ExpressionVariableTable table;
        table.FindOrAdd(core::string("a"));
        ParsedText parsed(c.text, &table);
        ASSERT_EQ(parsed.result, 0) << c.text << ": " << parsed.Errors();
        ExpressionValueArray values(1, c.before);
        EXPECT_TRUE(SameValue(parsed.Evaluate(values), c.result)) << c.text;
        EXPECT_TRUE(SameValue(values[0], c.after)) << c.text;
    }
}

TEST(ExpressionNodes, VariablesOfAnotherTypeAreCopiedBitForBitIntoVectors)
{
    ExpressionVariableTable table;
    ParsedText parsed("bvec2(i, f); vec2(i, f)", &table);
    ASSERT_EQ(parsed.result, 0);
    ExpressionValueArray values(2, MakeEmptyExpressionValue());
    values[0] = Ints({7});
    values[1] = Floats({1.0f});
    ParsedText bools("bvec2(i, f)", &table);
    EXPECT_TRUE(SameValue(bools.Evaluate(values), Bools({7, 0})));
    EXPECT_TRUE(SameValue(parsed.Evaluate(values),
                          []
                          {
                              ExpressionValue v = Floats({0.0f, 1.0f});
                              WriteExpressionElement<std::int32_t>(v, 0, 7);
                              return v;
                          }()));
}

TEST(ExpressionNodes, TheOneArgumentFormEvaluatesItsArgumentForEveryPosition)
{
    ExpressionVariableTable table;
    ParsedText parsed("vec3(x = x + 1.0)", &table);
    ASSERT_EQ(parsed.result, 0) << parsed.Errors();
    ExpressionValueArray values(1, Floats({0.0f}));
    EXPECT_TRUE(SameValue(parsed.Evaluate(values), Floats({1.0f, 2.0f, 3.0f})));
    EXPECT_TRUE(SameValue(values[0], Floats({3.0f})));
}

TEST(ExpressionNodes, SlotsOutsideTheValuesArrayReadEmptyAndAreNotWritten)
{
    ExpressionVariableTable table;
    ParsedText parsed("a = 3; b = a + 1; b", &table);
    ASSERT_EQ(parsed.result, 0);
    ASSERT_EQ(table.size(), 2u);
    // The caller made room for the first variable only.
    ExpressionValueArray values(1, MakeEmptyExpressionValue());
    EXPECT_TRUE(SameValue(parsed.Evaluate(values), MakeEmptyExpressionValue()));
    EXPECT_TRUE(SameValue(values[0], Ints({3})));
    ExpressionValueArray none;
    EXPECT_TRUE(SameValue(parsed.Evaluate(none), MakeEmptyExpressionValue()));
}

TEST(ExpressionNodes, CallerFilledValuesAreReadWithinTheirStorage)
{
    // Counts beyond four and base types that name no type, as a caller's data may hold them.
    ExpressionVariableTable table;
    ExpressionValue wide = Ints({1, 2, 3, 4});
    wide.count = 1000;
    ExpressionValue odd = Ints({5});
    odd.baseType = 9;
    struct Case
    {
        const char* text;
        ExpressionValue value;
        ExpressionValue expected;
    };
    const Case cases[] = {
        {"-v", wide, Ints({-1, -2, -3, -4})},
        {"!v", wide, Bools({0, 0, 0, 0})},
        {"v + 1", wide, Ints({2, 3, 4, 5})},
        {"v.wzyx", wide, Ints({4, 3, 2, 1})},
        {"-v", odd, odd},
        {"!v", odd, odd},
        {"(float)v", odd, Floats({0.0f})},
        {"v.x", odd,
         []
         {
             ExpressionValue v = MakeZeroedExpressionValue(9, 1);
             return v;
         }()},
        {"v == 5", odd, odd},
    };
    for (const Case& c : cases)
    {
        ParsedText parsed(c.text, &table);
        ASSERT_EQ(parsed.result, 0) << c.text;
        ExpressionValueArray values(1, c.value);
        EXPECT_TRUE(SameValue(parsed.Evaluate(values), c.expected)) << c.text;
    }
}

TEST(ExpressionNodes, ASwizzleOfAVariableRecordsItsTypeAtItsFirstEvaluation)
{
    ExpressionVariableTable table;
    ParsedText parsed("v.xy", &table);
    ASSERT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.context.root->GetResultType(), kBaseTypeNone);
    ExpressionValueArray values(1, MakeEmptyExpressionValue());
    parsed.Evaluate(values);
    EXPECT_EQ(parsed.context.root->GetResultType(), kBaseTypeNone);
    values[0] = Ints({4, 5, 6});
    EXPECT_TRUE(SameValue(parsed.Evaluate(values), Ints({4, 5})));
    EXPECT_EQ(parsed.context.root->GetResultType(), kBaseTypeInt);
    values[0] = Floats({1.0f, 2.0f});
    EXPECT_TRUE(SameValue(parsed.Evaluate(values), Floats({1.0f, 2.0f})));
    EXPECT_EQ(parsed.context.root->GetResultType(), kBaseTypeInt);
}
} // namespace
