#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ShaderExpression/Tests/ExpressionMutation.h"

namespace
{
TEST(ExpressionMutation, MutatedTextsKeepTheParseAndEvaluationContract)
{
    LogCapture capture; // ambiguity reports
    const std::vector<std::string> seeds = expressiontest::SeedTexts();
    for (const std::string& seed : seeds)
        EXPECT_TRUE(expressiontest::ParseAndEvaluate(seed)) << seed;

    std::mt19937 random(20261216);
    for (int round = 0; round < 3000; ++round)
    {
        std::string text = seeds[static_cast<size_t>(round) % seeds.size()];
        const int mutations = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < mutations; ++i)
            expressiontest::MutateText(text, random);
        ASSERT_TRUE(expressiontest::ParseAndEvaluate(text)) << "round " << round << ": " << text;
    }
}
} // namespace
