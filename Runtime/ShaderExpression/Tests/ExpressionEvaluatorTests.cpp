#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ShaderExpression/ExpressionEvaluator.h"
#include "Runtime/ShaderExpression/Tests/ExpressionTestSupport.h"

namespace
{
using namespace expressiontest;

TEST(ExpressionEvaluator, TextsEvaluateRepeatedlyOnOneValuesArray)
{
    // Each text is parsed once with an empty table and evaluated three times on one values array
    // whose slots start zeroed as ints; statements run in order, and assignments stay.
    struct Case
    {
        const char* text;
        ExpressionBaseType resultType;
        std::vector<ExpressionValue> results; // of the three calls
        ExpressionValue firstSlotAfter;
    };
    const Case cases[] = {
        {"x = x + 1; x", kBaseTypeNone, {Ints({1}), Ints({2}), Ints({3})}, Ints({3})},
        {"a = 1.0; a > 0.5", kBaseTypeBool, {Bools({1}), Bools({1}), Bools({1})}, Floats({1.0f})},
        {"1;;2;", kBaseTypeInt, {Ints({2}), Ints({2}), Ints({2})}, Ints({0})},
        {"v = vec3(1.0, 2.0, 3.0); v.y = v.x + v.z; v",
         kBaseTypeNone,
         {Floats({1.0f, 4.0f, 3.0f}), Floats({1.0f, 4.0f, 3.0f}), Floats({1.0f, 4.0f, 3.0f})},
         Floats({1.0f, 4.0f, 3.0f})},
        {"n = n * 2 + 1; (float)n / 2.0",
         kBaseTypeFloat,
         {Floats({0.5f}), Floats({1.5f}), Floats({3.5f})},
         Ints({7})},
        {"b = !b; bvec2(b, !b)", kBaseTypeBool, {Bools({1, 0}), Bools({0, 1}), Bools({1, 0})}, Bools({1})},
        {"c = c + ivec2(1, 2); c.y", kBaseTypeNone, {Ints({2}), Ints({4}), Ints({6})}, Ints({3, 6})},
        {"(bool)(1.0 / 0.0) && !(0.0 / 0.0 == 0.0 / 0.0)",
         kBaseTypeBool,
         {Bools({1}), Bools({1}), Bools({1})},
         Ints({0})},
        {"2147483647 + 1",
         kBaseTypeInt,
         {Ints({-2147483647 - 1}), Ints({-2147483647 - 1}), Ints({-2147483647 - 1})},
         Ints({0})},
        {"7 / 0 == 0 && -2147483648 / -1 == -2147483648",
         kBaseTypeBool,
         {Bools({1}), Bools({1}), Bools({1})},
         Ints({0})},
    };
    for (const Case& c : cases)
    {
        ExpressionVariableTable table;
        core::string errors;
        ExpressionEvaluator evaluator(core::string(c.text), kMemUtility);
        ASSERT_TRUE(evaluator.Parse(&table, &errors)) << c.text << ": " << errors.c_str();
        EXPECT_STREQ(errors.c_str(), "") << c.text;
        EXPECT_EQ(evaluator.GetResultType(), c.resultType) << c.text;
        ExpressionValueArray values(table.size() > 0 ? table.size() : 1, Ints({0}));
        for (size_t call = 0; call < c.results.size(); ++call)
            EXPECT_TRUE(SameValue(evaluator.Evaluate(values), c.results[call]))
                << c.text << ", call " << call;
        EXPECT_TRUE(SameValue(values[0], c.firstSlotAfter)) << c.text;
    }
}

TEST(ExpressionEvaluator, EvaluatorsSharingATableNumberTheirVariablesTogether)
{
    ExpressionVariableTable table;
    ExpressionEvaluator first(core::string("x > 1"), kMemUtility);
    ExpressionEvaluator second(core::string("y && x < 3"), kMemUtility);
    ASSERT_TRUE(first.Parse(&table, nullptr));
    ASSERT_TRUE(second.Parse(&table, nullptr));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.Find(core::string("x")), 0);
    EXPECT_EQ(table.Find(core::string("y")), 1);
    EXPECT_EQ(table.Find(core::string("z")), -1);

    ExpressionValueArray values(2, MakeEmptyExpressionValue());
    values[0] = Ints({2});
    values[1] = Bools({1});
    EXPECT_TRUE(SameValue(first.Evaluate(values), Bools({1})));
    EXPECT_TRUE(SameValue(second.Evaluate(values), Bools({1})));
    values[0] = Ints({3});
    EXPECT_TRUE(SameValue(second.Evaluate(values), Bools({0})));
}

TEST(ExpressionEvaluator, RefusedTextsFailWithTheirMessagesAndEvaluateToTheEmptyValue)
{
    struct Case
    {
        const char* text;
        const char* messages;
    };
    const Case cases[] = {
        {"", "syntax error, unexpected $end\n"},
        {"1 2", "syntax error, unexpected INTEGER, expecting $end\n"},
        {"(int)v.x", "syntax is ambiguous\n"},
        // Texts the grammar accepts but a type check refuses.
        {"vec2(1, 2)", "Invalid vector constructor parameter\nInvalid vector constructor parameter\n"},
        {"1.0 + 1 > 0.5", "Mismatching base types for binary op\n"},
        {"x = 1; x && 2", "Bin op AND requires boolean inputs\n"},
    };
    LogCapture log; // the ambiguity report
    for (const Case& c : cases)
    {
        ExpressionVariableTable table;
        core::string errors;
        ExpressionEvaluator evaluator(core::string(c.text), kMemUtility);
        EXPECT_FALSE(evaluator.Parse(&table, &errors)) << c.text;
        EXPECT_STREQ(errors.c_str(), c.messages) << c.text;
        ExpressionValueArray values(table.size(), Bools({1}));
        EXPECT_TRUE(SameValue(evaluator.Evaluate(values), MakeEmptyExpressionValue())) << c.text;
        EXPECT_EQ(evaluator.GetResultType(), kBaseTypeNone) << c.text;

        // Without an error text the messages are dropped and the outcome is the same.
        ExpressionEvaluator quiet(core::string(c.text), kMemUtility);
        EXPECT_FALSE(quiet.Parse(&table, nullptr)) << c.text;
    }
}

TEST(ExpressionEvaluator, WithoutAParseThereIsNoProgram)
{
    ExpressionEvaluator evaluator(core::string("true"), kMemUtility);
    ExpressionValueArray values;
    EXPECT_TRUE(SameValue(evaluator.Evaluate(values), MakeEmptyExpressionValue()));
    EXPECT_EQ(evaluator.GetResultType(), kBaseTypeNone);

    core::string errors;
    EXPECT_FALSE(evaluator.Parse(nullptr, &errors));
    EXPECT_STREQ(errors.c_str(), "No variable table given for the expression's variables\n");
    EXPECT_TRUE(SameValue(evaluator.Evaluate(values), MakeEmptyExpressionValue()));
}

TEST(ExpressionEvaluator, ASecondParseStartsOver)
{
    ExpressionVariableTable table;
    ExpressionEvaluator evaluator(core::string("k = k + 2; k"), kMemUtility);
    ASSERT_TRUE(evaluator.Parse(&table, nullptr));
    ASSERT_TRUE(evaluator.Parse(&table, nullptr));
    EXPECT_EQ(table.size(), 1u);
    ExpressionValueArray values(1, Ints({0}));
    EXPECT_TRUE(SameValue(evaluator.Evaluate(values), Ints({2})));
}

TEST(ExpressionEvaluator, TheSourceIsCopiedAndReferencedTextIsReadWhereItLives)
{
    ExpressionVariableTable table;
    std::string text = "3 * 4";
    ExpressionEvaluator copied(core::string(text.c_str()), kMemUtility);
    text = "garbage";
    ASSERT_TRUE(copied.Parse(&table, nullptr));
    ExpressionValueArray values;
    EXPECT_TRUE(SameValue(copied.Evaluate(values), Ints({12})));

    static const char kOutside[] = "5 - 7";
    core::string reference;
    reference.AssignExternal(kOutside, sizeof(kOutside) - 1);
    ExpressionEvaluator referring(reference, kMemUtility);
    ASSERT_TRUE(referring.Parse(&table, nullptr));
    EXPECT_TRUE(SameValue(referring.Evaluate(values), Ints({-2})));
}

TEST(ExpressionEvaluator, ResultTypesAreKnownAfterParsingWhereTheOperandsAreTyped)
{
    struct Case
    {
        const char* text;
        ExpressionBaseType type;
    };
    const Case cases[] = {
        {"true", kBaseTypeBool},          {"1", kBaseTypeInt},
        {"1.5", kBaseTypeFloat},          {"(float)x", kBaseTypeFloat},
        {"ivec3(1, 2, 3)", kBaseTypeInt}, {"x < 1", kBaseTypeBool},
        {"x * 2.0", kBaseTypeFloat},      {"x", kBaseTypeNone},
        {"x.y", kBaseTypeNone},           {"vec2(1.0, 2.0).y", kBaseTypeFloat},
    };
    for (const Case& c : cases)
    {
        ExpressionVariableTable table;
        ExpressionEvaluator evaluator(core::string(c.text), kMemUtility);
        ASSERT_TRUE(evaluator.Parse(&table, nullptr)) << c.text;
        EXPECT_EQ(evaluator.GetResultType(), c.type) << c.text;
    }
}
} // namespace
