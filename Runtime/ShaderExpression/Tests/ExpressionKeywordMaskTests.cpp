#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ShaderExpression/ExpressionEvaluator.h"
#include "Runtime/ShaderExpression/ExpressionKeywordMask.h"
#include "Runtime/ShaderExpression/Tests/ExpressionTestSupport.h"

namespace
{
using namespace expressiontest;

TEST(ExpressionKeywordMask, InputValuesAreSetOnlyWithSlotTypeAndCountInRange)
{
    struct Case
    {
        std::int64_t slot;
        std::int32_t baseType;
        std::uint64_t count;
        bool accepted;
    };
    const Case cases[] = {
        {0, kBaseTypeFloat, 4, true},
        {2, kBaseTypeInt, 1, true},
        {1, kBaseTypeBool, 2, true},
        {3, kBaseTypeFloat, 1, false},
        {-1, kBaseTypeFloat, 1, false},
        {1000000, kBaseTypeInt, 1, false},
        {0, kBaseTypeNone, 1, false},
        {0, 4, 1, false},
        {0, -1, 1, false},
        {0, kBaseTypeFloat, 0, false},
        {0, kBaseTypeFloat, 5, false},
        {0, kBaseTypeInt, 64, false},
    };
    const float components[16] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (const Case& c : cases)
    {
        ExpressionValueArray values(3, Ints({9}));
        EXPECT_EQ(SetExpressionInputValue(values, c.slot, c.baseType, c.count, components), c.accepted)
            << c.slot << " " << c.baseType << " " << c.count;
        for (size_t slot = 0; slot < values.size(); ++slot)
        {
            if (c.accepted && static_cast<std::int64_t>(slot) == c.slot)
            {
                EXPECT_EQ(values[slot].baseType, c.baseType);
                EXPECT_EQ(values[slot].count, c.count);
                EXPECT_EQ(std::memcmp(values[slot].data, components, c.count * 4), 0);
                for (size_t byte = c.count * 4; byte < 16; ++byte)
                    EXPECT_EQ(values[slot].data[byte], 0);
            }
            else
                EXPECT_TRUE(SameValue(values[slot], Ints({9}))) << "slot " << slot << " changed";
        }
    }
    ExpressionValueArray values(1, Ints({9}));
    EXPECT_FALSE(SetExpressionInputValue(values, 0, kBaseTypeInt, 1, nullptr));
}

TEST(ExpressionKeywordMask, ResultsAreReadByTheirTruth)
{
    EXPECT_TRUE(IsExpressionResultTrue(Bools({1})));
    EXPECT_TRUE(IsExpressionResultTrue(Bools({7})));
    EXPECT_FALSE(IsExpressionResultTrue(Bools({0, 1})));
    EXPECT_TRUE(IsExpressionResultTrue(Ints({256}))); // a first byte of 0, but not 0
    EXPECT_FALSE(IsExpressionResultTrue(Ints({0})));
    EXPECT_TRUE(IsExpressionResultTrue(Floats({0.5f})));
    EXPECT_FALSE(IsExpressionResultTrue(Floats({-0.0f})));
    EXPECT_FALSE(IsExpressionResultTrue(MakeEmptyExpressionValue()));
}

struct Program
{
    // Parses every text with one table, as a GPU program does.
    explicit Program(const std::vector<const char*>& texts)
    {
        for (const char* text : texts)
        {
            evaluators.push_back(std::make_unique<ExpressionEvaluator>(core::string(text), kMemGfxDevice));
            evaluators.back()->Parse(&table, nullptr);
            pointers.push_back(evaluators.back().get());
        }
    }

    ExpressionVariableTable table;
    std::vector<std::unique_ptr<ExpressionEvaluator>> evaluators;
    std::vector<ExpressionEvaluator*> pointers;
};

TEST(ExpressionKeywordMask, ExpressionKSetsBitK)
{
    Program program({"A && !B || C", "A", "1 2", "vec2(1, 2).x", "count > 2", "(int)count"});
    // A failed parse and a type error stay false; a null entry too.
    program.pointers.push_back(nullptr);
    program.pointers.push_back(program.evaluators[1].get());
    ASSERT_EQ(program.table.size(), 4u);
    ExpressionValueArray values(program.table.size(), MakeEmptyExpressionValue());
    // Components come four bytes each, as a constant buffer holds them.
    const std::int32_t yes = 1, no = 0;
    const std::int32_t count = 3;
    ASSERT_TRUE(
        SetExpressionInputValue(values, program.table.Find(core::string("A")), kBaseTypeBool, 1, &yes));
    ASSERT_TRUE(
        SetExpressionInputValue(values, program.table.Find(core::string("B")), kBaseTypeBool, 1, &yes));
    ASSERT_TRUE(
        SetExpressionInputValue(values, program.table.Find(core::string("C")), kBaseTypeBool, 1, &no));
    ASSERT_TRUE(
        SetExpressionInputValue(values, program.table.Find(core::string("count")), kBaseTypeInt, 1, &count));
    EXPECT_EQ(EvaluateExpressionMask(program.pointers.data(), program.pointers.size(), values), 0b10110010u);

    ASSERT_TRUE(
        SetExpressionInputValue(values, program.table.Find(core::string("B")), kBaseTypeBool, 1, &no));
    EXPECT_EQ(EvaluateExpressionMask(program.pointers.data(), program.pointers.size(), values), 0b10110011u);
    EXPECT_EQ(EvaluateExpressionMask(program.pointers.data(), 0, values), 0u);
}

TEST(ExpressionKeywordMask, PositionsFrom64OnHaveNoBitAndAreNotEvaluated)
{
    std::vector<const char*> texts(64, "true");
    texts.push_back("n = n + 1; true");
    Program program(texts);
    ExpressionValueArray values(1, Ints({0}));
    LogCapture log;
    EXPECT_EQ(EvaluateExpressionMask(program.pointers.data(), program.pointers.size(), values),
              ~std::uint64_t(0));
    EXPECT_TRUE(SameValue(values[0], Ints({0})));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].message,
              "Keyword expressions past the 64th have no bit in the mask and are not evaluated");
    EXPECT_EQ(entries[0].mode, kLogModeError);
}
} // namespace
