#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/PerlinNoise.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class MathfBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptBindingsTestRuntime().started); }
};

// The script's result, sent back as the decimal text of its bits.
float ScriptNoise(float x, float y)
{
    const std::string text = CallTestsMethod("MathfProbe", "PerlinNoise", {&x, &y});
    char* end = nullptr;
    const long bits = std::strtol(text.c_str(), &end, 10);
    EXPECT_TRUE(end != text.c_str() && *end == '\0') << text;
    const std::int32_t word = static_cast<std::int32_t>(bits);
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

TEST_F(MathfBindings, ScriptsSeeTheDevicesNoiseMovedIntoTheUnitRange)
{
    const struct
    {
        float x, y;
    } cases[] = {{0.0f, 0.0f}, {3.0f, 17.0f}, {0.3f, 0.7f}, {-0.3f, 0.7f}, {12.25f, 5.5f}, {100.1f, -2.9f}};
    for (const auto& c : cases)
        EXPECT_EQ(ScriptNoise(c.x, c.y), (PerlinNoise2D(c.x, c.y) + 0.69f) / 1.483f) << c.x << ", " << c.y;
    // At lattice points the noise is 0, so scripts read 0.69 / 1.483 there.
    EXPECT_FLOAT_EQ(ScriptNoise(4.0f, 9.0f), 0.69f / 1.483f);
    EXPECT_EQ(ScriptNoise(-0.3f, 0.7f), ScriptNoise(0.3f, 0.7f));
}
} // namespace
