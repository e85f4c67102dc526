// Texture2D.GenerateAtlas from C# on Mono: the layout equals the rectangle packer's for the same
// sizes, a request needing a second atlas and every refused argument leave the results list as it
// was, and a size too large for the atlas comes back scaled in the list and in the sizes array.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Packing/RectanglePacking.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class Texture2DAtlasBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptBindingsTestRuntime().started); }
};

std::string Number(float value)
{
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

TEST_F(Texture2DAtlasBindings, OneAtlasLayoutIsThePackersInInputOrder)
{
    dynamic_array<Vector2f> sizes(kMemTempAlloc);
    for (const Vector2f& size : {Vector2f(30, 30), Vector2f(30, 30), Vector2f(20, 12), Vector2f(12, 20)})
        sizes.push_back(size);
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<int> atlasIndices(kMemTempAlloc);
    int atlasCount = 0;
    ASSERT_TRUE(PackRectsIntoAtlases(sizes, 64, 64, positions, atlasIndices, atlasCount, 1.0f, nullptr));
    ASSERT_EQ(atlasCount, 1);
    std::string expected = "True 4";
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        // Each inside the atlas and apart from the others by at least the padding.
        EXPECT_LE(positions[i].x + sizes[i].x, 64.0f);
        EXPECT_LE(positions[i].y + sizes[i].y, 64.0f);
        for (std::size_t j = 0; j < i; ++j)
        {
            const bool apart = positions[i].x >= positions[j].x + sizes[j].x + 1 ||
                               positions[j].x >= positions[i].x + sizes[i].x + 1 ||
                               positions[i].y >= positions[j].y + sizes[j].y + 1 ||
                               positions[j].y >= positions[i].y + sizes[i].y + 1;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
        expected += " " + Number(positions[i].x) + "," + Number(positions[i].y) + "," + Number(sizes[i].x) + "," +
                    Number(sizes[i].y);
    }
    EXPECT_EQ(CallTestsMethod("TextureAtlasProbe", "OneAtlas", {}), expected);
}

TEST_F(Texture2DAtlasBindings, ASecondAtlasFailsAsAWhole)
{
    EXPECT_EQ(CallTestsMethod("TextureAtlasProbe", "TwoAtlases", {}), "False 1 7,7,7,7");
}

TEST_F(Texture2DAtlasBindings, ASizeLargerThanTheAtlasComesBackScaled)
{
    EXPECT_EQ(CallTestsMethod("TextureAtlasProbe", "Scaled", {}), "True 1 0,0,64,32 | 64,32");
}

TEST_F(Texture2DAtlasBindings, RefusedRequestsLeaveTheListAndOnlyANullListRaises)
{
    const std::string untouched = "False 1 7,7,7,7";
    EXPECT_EQ(CallTestsMethod("TextureAtlasProbe", "Refusals", {}),
              untouched + " / " + untouched + " / " + untouched + " / " + untouched + " / " + untouched + " / " +
                  untouched + " / threw System.ArgumentNullException|Value cannot be null.\nParameter name: "
                              "results|results");
}
} // namespace
