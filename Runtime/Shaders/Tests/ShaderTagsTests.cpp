#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Word.h"

namespace
{
core::string Text(const char* text)
{
    return core::string(text, kMemTempAlloc);
}

TEST(ShaderTagsTest, PassTypesMapToTheirLightModeTags)
{
    const int expected[kPassTypeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26};
    for (int type = 0; type < kPassTypeCount; ++type)
        EXPECT_EQ(GetPassTypeLightModeTag(type), expected[type]) << "pass type " << type;
    EXPECT_EQ(GetPassTypeLightModeTag(-1), 0);
    EXPECT_EQ(GetPassTypeLightModeTag(kPassTypeCount), 0);
    // The table ignores case: the pass types' upper-case texts find the first-registered forms.
    EXPECT_EQ(ShaderTagIDToName(GetPassTypeLightModeTag(1)), Text("Vertex"));
    EXPECT_EQ(ShaderTagIDToName(GetPassTypeLightModeTag(13)), Text("NEVEREXECUTED"));
    EXPECT_EQ(ShaderTagNameToID(Text("ForwardBase")), 19);
    EXPECT_EQ(ShaderTagNameToID(Text("lightmode")), kShaderTagLightMode);
    EXPECT_EQ(ShaderTagIDToName(kShaderTagLightMode), Text("LIGHTMODE"));
    EXPECT_EQ(ShaderTagIDToName(kShaderTagRenderPipeline), Text("RenderPipeline"));

    // New texts follow densely after the fixed ones.
    const int first = ShaderTagNameToID(Text("TagsTestFirst"));
    EXPECT_GE(first, 27);
    EXPECT_EQ(ShaderTagNameToID(Text("TagsTestSecond")), first + 1);
    EXPECT_EQ(ShaderTagNameToID(Text("TAGSTESTFIRST")), first);
    EXPECT_EQ(ShaderTagIDToName(first + 2), Text("<unknown tag>"));
    // A prefix is a different text, whatever the case.
    EXPECT_NE(ShaderTagNameToID(Text("TagsTestFirs")), first);
}

TEST(ShaderTagsTest, ConcurrentRegistrationGivesOneIdPerText)
{
    constexpr int kThreads = 8;
    constexpr int kTexts = 64;
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kTexts, -1));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]()
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int n = 0; n < kTexts; ++n)
                {
                    const int text = (n * 5 + t * 11) % kTexts;
                    // Half the threads use another letter case: still one tag.
                    seen[t][text] = ShaderTagNameToID(FormatString(t % 2 ? "RACETAG%d" : "RaceTag%d", text));
                }
            });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int> ids;
    for (int n = 0; n < kTexts; ++n)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][n], seen[0][n]);
        ids.push_back(seen[0][n]);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two texts share an id";
    EXPECT_EQ(ids.back() - ids.front(), kTexts - 1) << "ids are dense";
}
} // namespace
