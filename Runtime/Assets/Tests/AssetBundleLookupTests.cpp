#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Assets/Tests/AssetBundleTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace bundletest
{
namespace
{
using Listing = std::vector<std::pair<std::string, InstanceID>>;

Listing Keys(const AssetContainer& lookup)
{
    return Entries({lookup.begin(), lookup.end()});
}

std::vector<std::string> Strings(const dynamic_array<core::string>& list)
{
    std::vector<std::string> out;
    for (const core::string& text : list)
        out.emplace_back(text.data(), text.size());
    return out;
}

Description HeroBundle(std::int32_t pathFlags)
{
    Description d;
    d.container = {{"assets/a/hero.png.bytes", 0, 0, 2},
                   {"assets/b/hero.png", 0, 0, 4},
                   {"readme", 0, 0, 6},
                   {"docs/empty.txt", 0, 0, 0}};
    d.pathFlags = pathFlags;
    return d;
}
} // namespace

TEST_F(AssetBundleTest, PathFlagsChooseTheNameLookups)
{
    const Listing stems = {{"empty", 0}, {"hero", 4}, {"hero.png", 2}, {"readme", 6}};
    const Listing fileNames = {{"empty.txt", 0}, {"hero.png", 4}, {"hero.png.bytes", 2}, {"readme", 6}};
    for (std::int32_t flags = 0; flags <= 3; ++flags)
    {
        SCOPED_TRACE("path flags " + std::to_string(flags));
        AssetBundle* bundle = MakeBundle(HeroBundle(flags));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(Keys(bundle->GetStemLookup()), (flags & 1) != 0 ? stems : Listing());
        EXPECT_EQ(Keys(bundle->GetFileNameLookup()), (flags & 2) != 0 ? fileNames : Listing());
        // Every non-null asset is found by ID whatever the flags; the null one never is.
        EXPECT_EQ(bundle->GetAssetInfo(2), &bundle->GetContainer().begin()->second);
        EXPECT_NE(bundle->GetAssetInfo(6), nullptr);
        EXPECT_EQ(bundle->GetAssetInfo(0), nullptr);
    }
}

TEST_F(AssetBundleTest, NamesFindFullPathsThenStemsThenFileNames)
{
    struct Case
    {
        std::int32_t pathFlags;
        const char* name;
        Listing expected;
    };
    const Case cases[] = {
        {3, "assets/a/hero.png.bytes", {{"assets/a/hero.png.bytes", 2}}},
        {3, "ASSETS\\A\\Hero.PNG.bytes", {{"assets/a/hero.png.bytes", 2}}},
        // The stem of a/hero.png.bytes is hero.png: a stem wins over b/hero.png's file name.
        {3, "hero.png", {{"hero.png", 2}}},
        {3, "HERO", {{"hero", 4}}},
        {3, "hero.png.bytes", {{"hero.png.bytes", 2}}},
        {2, "hero.png", {{"hero.png", 4}}},
        {3, "readme", {{"readme", 6}}},
        // A name with a separator is only ever a full key.
        {3, "a/hero.png.bytes", {}},
        {3, "b\\hero.png", {}},
        {3, "", {}},
        {3, "missing", {}},
        {0, "hero.png", {}},
        {0, "assets/b/hero.png", {{"assets/b/hero.png", 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " with flags " + std::to_string(c.pathFlags));
        AssetBundle* bundle = MakeBundle(HeroBundle(c.pathFlags));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(Entries(bundle->GetPathRange(core::string(c.name))), c.expected);
    }
}

TEST_F(AssetBundleTest, AssetUnderSeveralKeysMapsToItsFirstEntry)
{
    Description d;
    d.preloadTable = {20, 22, 24};
    d.container = {{"z/k", 2, 1, 8}, {"a/k", 1, 1, 8}, {"m", 0, 1, 9}, {"m", 2, 1, 9}};
    AssetBundle* bundle = MakeBundle(d);
    ASSERT_NE(bundle, nullptr);
    ASSERT_NE(bundle->GetAssetInfo(8), nullptr);
    EXPECT_EQ(bundle->GetAssetInfo(8)->preloadIndex, 1); // the smaller key
    ASSERT_NE(bundle->GetAssetInfo(9), nullptr);
    EXPECT_EQ(bundle->GetAssetInfo(9)->preloadIndex, 0); // equal keys: the one read first
    EXPECT_EQ(Entries(bundle->GetPathRange(core::string("m"))), (Listing{{"m", 9}, {"m", 9}}));

    dynamic_array<InstanceID> list(kMemTempAlloc);
    EXPECT_TRUE(bundle->AppendPreloadSliceOfAsset(8, list));
    EXPECT_TRUE(bundle->AppendPreloadSliceOfAsset(9, list));
    EXPECT_EQ(IDs(list), (std::vector<InstanceID>{22, 20}));
}

TEST_F(AssetBundleTest, PreloadSlicesOfAssetsAndOfTheMainAsset)
{
    Description d;
    d.preloadTable = {20, 22, 24, 22};
    d.container = {{"a", 1, 3, 2}, {"b", 0, 0, 4}};
    d.mainAsset = {"", 0, 2, 2};
    AssetBundle* bundle = MakeBundle(d);
    ASSERT_NE(bundle, nullptr);

    dynamic_array<InstanceID> list(kMemTempAlloc);
    list.push_back(99);
    EXPECT_TRUE(bundle->AppendPreloadSliceOfAsset(2, list));
    EXPECT_EQ(IDs(list), (std::vector<InstanceID>{99, 22, 24, 22})); // appended, duplicates kept
    EXPECT_TRUE(bundle->AppendPreloadSliceOfAsset(4, list));         // an empty slice
    EXPECT_FALSE(bundle->AppendPreloadSliceOfAsset(6, list));
    EXPECT_FALSE(bundle->AppendPreloadSliceOfAsset(0, list));
    EXPECT_EQ(list.size(), 4u);

    list.clear();
    EXPECT_EQ(bundle->CollectMainAssetPreload(list), 2);
    EXPECT_EQ(IDs(list), (std::vector<InstanceID>{20, 22}));

    AssetBundle* empty = MakeBundle();
    ASSERT_NE(empty, nullptr);
    list.clear();
    EXPECT_EQ(empty->CollectMainAssetPreload(list), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(AssetBundleTest, PreloadSlicesOutsideTheTableAreReportedAndGiveNothing)
{
    Description d;
    d.preloadTable = {20, 22};
    d.container = {{"a", 0, 2, 2}};
    AssetBundle* bundle = MakeBundle(d);
    ASSERT_NE(bundle, nullptr);
    struct Slice
    {
        std::int32_t first;
        std::int32_t count;
        size_t appended;
        bool reported;
    };
    const Slice slices[] = {
        {0, 2, 2, false}, {1, 1, 1, false}, {0, 0, 0, false},         {2, -1, 0, false},
        {1, 2, 0, true},  {-1, 1, 0, true}, {0x7FFFFFFF, 2, 0, true}, {2, 1, 0, true},
    };
    for (const Slice& s : slices)
    {
        SCOPED_TRACE(std::to_string(s.first) + " + " + std::to_string(s.count));
        dynamic_array<InstanceID> list(kMemTempAlloc);
        LogCapture log;
        bundle->AppendPreloadSlice(s.first, s.count, list);
        EXPECT_EQ(list.size(), s.appended);
        EXPECT_EQ(!log.Entries().empty(), s.reported);
    }
}

TEST_F(AssetBundleTest, NameListsDependOnTheSceneFlag)
{
    for (const bool scenes : {false, true})
    {
        SCOPED_TRACE(scenes ? "streamed scenes" : "assets");
        Description d;
        d.container = {{"scenes/b", 0, 0, 2}, {"scenes/a", 0, 0, 4}, {"scenes/b", 0, 0, 6}};
        d.streamedScenes = scenes;
        AssetBundle* bundle = MakeBundle(d);
        ASSERT_NE(bundle, nullptr);
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<core::string> paths(kMemTempAlloc);
        bundle->GetAllAssetNames(names);
        bundle->GetAllScenePaths(paths);
        const std::vector<std::string> nameList = Strings(names);
        const std::vector<std::string> pathList = Strings(paths);
        if (scenes)
        {
            EXPECT_TRUE(nameList.empty());
            EXPECT_EQ(pathList, (std::vector<std::string>{"scenes/a", "scenes/b", "scenes/b"}));
        }
        else
        {
            EXPECT_EQ(nameList, (std::vector<std::string>{"scenes/a", "scenes/b"}));
            EXPECT_TRUE(pathList.empty());
        }
    }
}

TEST_F(AssetBundleTest, EmptyBundleFindsNothing)
{
    AssetBundle* bundle = MakeBundle(Description());
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->GetContainer().empty());
    EXPECT_TRUE(bundle->GetStemLookup().empty());
    EXPECT_TRUE(bundle->GetFileNameLookup().empty());
    EXPECT_TRUE(Entries(bundle->GetPathRange(core::string("anything"))).empty());
    EXPECT_TRUE(Entries(bundle->GetAllAssetsRange()).empty());
    dynamic_array<InstanceID> list(kMemTempAlloc);
    EXPECT_FALSE(bundle->AppendPreloadSliceOfAsset(2, list));
    EXPECT_EQ(bundle->GetStoredType(2), nullptr);
}
} // namespace bundletest
