#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ShaderExpression/Tests/ExpressionTestSupport.h"

namespace
{
using namespace expressiontest;

std::string Repeat(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(ExpressionGrammar, SyntaxErrorsNameTheTokenAndUpToFourExpectedOnes)
{
    struct Case
    {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "syntax error, unexpected $end\n"},
        {"1 +", "syntax error, unexpected $end\n"},
        {"1 2", "syntax error, unexpected INTEGER, expecting $end\n"},
        {"a; b c", "syntax error, unexpected IDENTIFIER, expecting $end\n"},
        {"vec2 1", "syntax error, unexpected INTEGER, expecting LEFT\n"},
        {"vec4(1.0, 2.0, 3.0)", "syntax error, unexpected RIGHT\n"},
        {"vec2(1.0 2.0)", "syntax error, unexpected FLOAT\n"},
        {"return 1", "syntax error, unexpected RETURN\n"},
        {";1", "syntax error, unexpected SEMICOLON\n"},
        {"1 = 2", "syntax error, unexpected ASSIGNMENT, expecting $end\n"},
        {"a.x.y = 1", "syntax error, unexpected ASSIGNMENT, expecting $end\n"},
        {"(1", "syntax error, unexpected $end\n"},
        {"1)", "syntax error, unexpected RIGHT, expecting $end\n"},
        {"(float) )", "syntax error, unexpected RIGHT\n"},
    };
    for (const Case& c : cases)
    {
        ParsedText parsed(c.text);
        EXPECT_EQ(parsed.result, 1) << c.text;
        EXPECT_EQ(parsed.Errors(), c.message) << c.text;
    }
}

TEST(ExpressionGrammar, AcceptsStatementListsWithEmptyStatementsAfterTheFirst)
{
    ExpressionValueArray values;
    for (const char* text : {"1;;2", "1;", "1;;;", "1 ; 2 ; 3"})
    {
        ParsedText parsed(text);
        ASSERT_EQ(parsed.result, 0) << text;
        EXPECT_EQ(parsed.Errors(), "") << text;
        ASSERT_NE(parsed.context.root, nullptr) << text;
    }
    ParsedText three("1 ; 2 ; 3");
    EXPECT_TRUE(SameValue(three.Evaluate(values), Ints({3})));
}

TEST(ExpressionGrammar, PrecedenceAndAssociativity)
{
    // Each text evaluated with a = true, b = false, c = false, v = (1.0, 2.0), w = (10.0, 20.0).
    struct Case
    {
        const char* text;
        ExpressionValue expected;
    };
    const Case cases[] = {
        {"a || b && c", Bools({0})},   // (a || b) && c
        {"c && b || a", Bools({1})},   // (c && b) || a
        {"1 < 2 == true", Bools({1})}, // (1 < 2) == true
        {"2 - 3 - 4", Ints({-5})},
        {"64 / 4 / 2", Ints({8})},
        {"2 + 3 * 4", Ints({14})},
        {"(2 + 3) * 4", Ints({20})},
        {"-2 * 3 + 7", Ints({1})},           // ((-2) * 3) + 7
        {"(int)2.5 + 1", Ints({3})},         // ((int)2.5) + 1
        {"!b && c", Bools({0})},             // (!b) && c
        {"1 + 2 < 2 + 2", Bools({1})},       // (1 + 2) < (2 + 2)
        {"v + w.x", Floats({11.0f, 12.0f})}, // v + (w.x)
        {"v.y + w", Floats({12.0f, 22.0f})}, // (v.y) + w
        {"-v.y", Floats({-2.0f})},           // -(v.y)
        {"!bvec2(a, b).y", Bools({1})},      // !(bvec2(a, b).y)
        {"(int)(v.y)", Ints({2})},           // the cast of a parenthesised swizzle
        {"((int)v).x", Ints({1})},           // a swizzle of a parenthesised cast
        {"x = 1 + 2", Ints({3})},            // the assignment takes the whole sum
        {"1 + (x = 2)", Ints({3})},
        {"1 + x = 2", Ints({3})},        // 1 + (x = 2)
        {"x = y = 4; x + y", Ints({8})}, // assignments nest to the right
        {"x = v.y; x", Floats({2.0f})},  // x = (v.y)
        {"x = v; x.y = w.x; x", Floats({1.0f, 10.0f})},
    };
    for (const Case& c : cases)
    {
        ExpressionVariableTable table;
        for (const char* name : {"a", "b", "c", "v", "w"})
            table.FindOrAdd(core::string(name));
        ParsedText parsed(c.text, &table);
        ASSERT_EQ(parsed.result, 0) << c.text << ": " << parsed.Errors();
        ExpressionValueArray values(table.size(), MakeEmptyExpressionValue());
        values[0] = Bools({1});
        values[1] = Bools({0});
        values[2] = Bools({0});
        values[3] = Floats({1.0f, 2.0f});
        values[4] = Floats({10.0f, 20.0f});
        EXPECT_TRUE(SameValue(parsed.Evaluate(values), c.expected)) << c.text;
    }
}

TEST(ExpressionGrammar, ASwizzleAfterACastIsAmbiguousAndReported)
{
    LogCapture log;
    ParsedText parsed("(int)v.x");
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.Errors(), "syntax is ambiguous\n");
    EXPECT_EQ(log.Output(), "Ambiguity detected.\n"
                            "Option 1,\n"
                            "  EXPRESSION -> <Rule 11, tokens 1 .. 3>\n"
                            "    EXPRESSION -> <Rule 13, tokens 1 .. 2>\n"
                            "      INT_CAST <tokens 1 .. 1>\n"
                            "      EXPRESSION -> <Rule 10, tokens 2 .. 2>\n"
                            "        IDENTIFIER <tokens 2 .. 2>\n"
                            "    SWIZZLE -> <Rule 6, tokens 3 .. 3>\n"
                            "      SWZ <tokens 3 .. 3>\n"
                            "\n"
                            "Option 2,\n"
                            "  EXPRESSION -> <Rule 13, tokens 1 .. 3>\n"
                            "    INT_CAST <tokens 1 .. 1>\n"
                            "    EXPRESSION -> <Rule 11, tokens 2 .. 3>\n"
                            "      EXPRESSION -> <Rule 10, tokens 2 .. 2>\n"
                            "        IDENTIFIER <tokens 2 .. 2>\n"
                            "      SWIZZLE -> <Rule 6, tokens 3 .. 3>\n"
                            "        SWZ <tokens 3 .. 3>\n"
                            "\n");
    // The report goes to the log even when nobody collects the error text, and no reading ran its
    // actions: the name v was never added.
    ExpressionVariableTable table;
    ExpressionParseContext context(kMemUtility);
    context.variables = &table;
    const std::string text = "1 + (bool)x.y";
    ExpressionScanner scanner;
    StartExpressionScanner(scanner, text.data(), text.size(), &context);
    LogCapture second;
    EXPECT_EQ(Expressionparse(&scanner, &context), 1);
    EXPECT_NE(second.Output().find("Ambiguity detected.\n"), std::string::npos);
    EXPECT_EQ(table.size(), 0u);
}

TEST(ExpressionGrammar, VariablesGetSlotsInTheOrderTheirNodesAreMade)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a = b", {"b", "a"}},
        {"x = y + z; y", {"y", "z", "x"}},
        {"p.x = q; p", {"q", "p"}},
        {"m + m * n", {"m", "n"}},
    };
    for (const Case& c : cases)
    {
        ParsedText parsed(c.text);
        ASSERT_EQ(parsed.result, 0) << c.text;
        ASSERT_EQ(parsed.ownTable.size(), c.names.size()) << c.text;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_STREQ(parsed.ownTable[i].c_str(), c.names[i].c_str()) << c.text << " slot " << i;
    }
}

TEST(ExpressionGrammar, DeepNestingFailsWithMemoryExhaustedInsteadOfOverflowingTheStack)
{
    struct Case
    {
        const char* what;
        std::string text;
        int result;
    };
    const Case cases[] = {
        // The parse stack holds 10000 entries.
        {"10000 opening parentheses", Repeat("(", 10000) + "1" + Repeat(")", 10000), 2},
        {"100000 opening parentheses", Repeat("(", 100000), 2},
        {"10000 prefix operators", Repeat("!", 10000) + "a", 2},
        {"a chain of 10000 assignments", Repeat("a = ", 10000) + "1", 2},
        // Trees deeper than a thousand levels, which the parse stack alone would let through.
        {"2000 parenthesised negations", Repeat("-(", 2000) + "1" + Repeat(")", 2000), 2},
        {"a left-leaning sum of 5000 terms", "1" + Repeat(" + 1", 5000), 2},
        {"a chain of 5000 swizzles", "v" + Repeat(".x", 5000), 2},
        // Below both bounds.
        {"2000 parentheses around one literal", Repeat("(", 2000) + "1" + Repeat(")", 2000), 0},
        {"a sum of 999 terms", "1" + Repeat(" + 1", 998), 0},
        {"999 negations", Repeat("-", 999) + "1", 0},
    };
    for (const Case& c : cases)
    {
        ParsedText parsed(c.text);
        EXPECT_EQ(parsed.result, c.result) << c.what;
        EXPECT_EQ(parsed.Errors(), c.result == 2 ? "memory exhausted\n" : "") << c.what;
    }
    // What was accepted evaluates, recursing once per level.
    ParsedText sum("1" + Repeat(" + 1", 998));
    ExpressionValueArray values;
    EXPECT_TRUE(SameValue(sum.Evaluate(values), Ints({999})));
}

TEST(ExpressionGrammar, ManyLiveReadingsAreBoundedByTheParseStack)
{
    // Every prefix operator before "v.y" keeps another reading alive until the end of the text; the
    // parser resolves them all (the nearest-operand reading wins), and their states share the one
    // parse stack, so a long run of them ends in "memory exhausted" like deep nesting.
    ExpressionVariableTable table;
    ParsedText parsed(Repeat("-", 51) + "v.y", &table);
    ASSERT_EQ(parsed.result, 0) << parsed.Errors();
    ExpressionValueArray values(1, Floats({1.0f, 3.0f}));
    EXPECT_TRUE(SameValue(parsed.Evaluate(values), Floats({-3.0f})));

    for (size_t n : {size_t(900), size_t(9000)})
    {
        ParsedText refused(Repeat("-", n) + "v.y", &table);
        EXPECT_EQ(refused.result, 2) << n;
        EXPECT_EQ(refused.Errors(), "memory exhausted\n") << n;
    }
}

TEST(ExpressionGrammar, ARefusedIdentifierGivesOneMessage)
{
    ParsedText parsed("x + " + std::string(200, 'q'));
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.Errors(), "Identifier too long: at most 127 characters\n");
}

struct DeepEvaluation
{
    std::string text;
    int result = -1;
    ExpressionValue value{};
};

void* ParseAndEvaluateDeepText(void* data)
{
    DeepEvaluation& deep = *static_cast<DeepEvaluation*>(data);
    ParsedText parsed(deep.text);
    deep.result = parsed.result;
    ExpressionValueArray values;
    if (parsed.result == 0)
        deep.value = parsed.Evaluate(values);
    return nullptr;
}

TEST(ExpressionGrammar, TheDeepestTreeAcceptedEvaluatesOnASmallThreadStack)
{
    // 999 sums over a literal: a tree of exactly the deepest accepted depth, on an eighth of the
    // 8 MiB stack a thread gets by default, with the sanitizers' larger frames.
    DeepEvaluation deep;
    deep.text = "1" + Repeat(" + 1", static_cast<size_t>(kExpressionMaxTreeDepth) - 1);
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1024 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &ParseAndEvaluateDeepText, &deep), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(deep.result, 0);
    EXPECT_TRUE(SameValue(deep.value, Ints({static_cast<std::int32_t>(kExpressionMaxTreeDepth)})));
}
} // namespace
