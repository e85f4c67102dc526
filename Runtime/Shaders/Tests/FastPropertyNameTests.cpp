#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Requested by this file's static constructors, before the table exists, as modules request their
// fixed property names; no other unit of this executable queues any.
FastPropertyName s_Control;
FastPropertyName s_MainTexFirstUnit;
FastPropertyName s_NotInitialized;
FastPropertyName s_MainTexSecondUnit;
FastPropertyName s_Splat0;

struct EarlyRequests
{
    bool tableExisted;
    int controlBeforeTable;
    EarlyRequests()
    {
        tableExisted = IsPropertyNameTableCreated();
        s_Control.Init("_Control");
        s_MainTexFirstUnit.Init("_MainTex");
        s_NotInitialized.Init("<noninit>");
        s_MainTexSecondUnit.Init("_MainTex");
        s_Splat0.Init("_Splat0");
        controlBeforeTable = s_Control.index;
    }
} const s_EarlyRequests;

TEST(FastPropertyNameTest, EarlyRequestsWaitAndResolveInRequestOrderWhenTheTableIsCreated)
{
    EXPECT_FALSE(s_EarlyRequests.tableExisted);
    EXPECT_EQ(s_EarlyRequests.controlBeforeTable, -1) << "a queued request leaves its target unset";

    InitPropertyNameTable();
    ASSERT_TRUE(IsPropertyNameTableCreated());
    // The empty name takes plain id 0, then the queue in order; a name asked twice is interned once.
    EXPECT_EQ(PropertyNameToID(""), 0);
    EXPECT_EQ(s_Control.index, 1);
    EXPECT_EQ(s_MainTexFirstUnit.index, 2);
    EXPECT_EQ(s_MainTexSecondUnit.index, 2);
    EXPECT_EQ(s_Splat0.index, 3);
    EXPECT_EQ(s_NotInitialized.index, -1) << "\"<noninit>\" interns nothing";
    EXPECT_EQ(PropertyNameToID("_Control"), s_Control.index);
    EXPECT_STREQ(s_Splat0.GetName(), "_Splat0");
}

TEST(FastPropertyNameTest, NamesAndIdsOnceTheTableExists)
{
    InitPropertyNameTable();
    const struct
    {
        const char* name;
        bool interned;
    } cases[] = {
        {"_FastPropertyNameTestA", true},
        {"_FastPropertyNameTestB", true},
        {"<noninit>", false},
        {"<noninit>x", true}, // only the exact text means "not initialised"
        {"", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FastPropertyName property;
        property.Init(c.name);
        if (!c.interned)
        {
            EXPECT_EQ(property.index, -1);
            EXPECT_STREQ(property.GetName(), "<noninit>");
            continue;
        }
        ASSERT_GE(property.index, 0);
        EXPECT_STREQ(property.GetName(), c.name);
        EXPECT_EQ(PropertyNameToID(c.name), property.index);
    }
    FastPropertyName next;
    next.Init("_FastPropertyNameTestNext");
    FastPropertyName previous;
    previous.Init("_FastPropertyNameTestB");
    EXPECT_EQ(next.index, previous.index + 2) << "new names take the next ids without gaps";

    FastPropertyName unknown;
    unknown.index = 1 << 29;
    EXPECT_STREQ(unknown.GetName(), "<noninit>");

    // The reverse lookup the Vulkan programs read expression names through: no text for no name.
    EXPECT_STREQ(PropertyIDToName(previous.index), "_FastPropertyNameTestB");
    EXPECT_STREQ(PropertyIDToName(PropertyNameToID("moxel_ObjectToWorld")), "moxel_ObjectToWorld");
    EXPECT_EQ(PropertyIDToName(-1), nullptr);
    EXPECT_EQ(PropertyIDToName(1 << 29), nullptr);
}

TEST(FastPropertyNameTest, ConcurrentInterningOfTheSameNamesAgreesOnOneIdEach)
{
    InitPropertyNameTable();
    const int before = PropertyNameToID("_FastPropertyNameTestConcurrentBase");
    constexpr int kThreads = 6;
    constexpr int kNames = 64;
    std::vector<std::vector<int>> ids(kThreads, std::vector<int>(kNames, -1));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!go.load())
                {
                }
                for (int n = 0; n < kNames; ++n)
                {
                    // Each thread walks the names from another starting point.
                    const int name = (n + t * 11) % kNames;
                    ids[t][name] = PropertyNameToID(("_Concurrent" + std::to_string(name)).c_str());
                }
            });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    std::vector<bool> taken(kNames, false);
    for (int n = 0; n < kNames; ++n)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[t][n], ids[0][n]) << "name " << n;
        const int offset = ids[0][n] - before - 1;
        ASSERT_TRUE(offset >= 0 && offset < kNames) << "ids " << before + 1 << " to " << before + kNames;
        EXPECT_FALSE(taken[offset]) << "two names share an id";
        taken[offset] = true;
    }
    EXPECT_EQ(PropertyNameToID("_FastPropertyNameTestConcurrentAfter"), before + kNames + 1);
}

TEST(FastPropertyNameTest, BeforeTheTableScriptLookupsQueueNothing)
{
    // In a child: it frees the table to see the state before start-up.
    EXPECT_EXIT(
        {
            CleanupPropertyNameTable();
            const int id = PropertyNameToID("_LookedUpEarly");
            InitPropertyNameTable();
            // Had the lookup been queued it would have taken id 1 before _Control.
            _exit(id == -1 && s_Control.index == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

FastPropertyName s_Flood[kMaxDeferredPropertyNames + 1];

TEST(FastPropertyNameTest, AFullQueueRefusesFurtherRequestsWithAnError)
{
    EXPECT_EXIT(
        {
            // The child starts from an empty queue's worth of room: the five early requests of
            // this file are in it already.
            CleanupPropertyNameTable();
            LogCapture capture;
            const int room = kMaxDeferredPropertyNames - 5;
            for (int i = 0; i <= room; ++i)
                s_Flood[i].Init("_Flood");
            const bool refused = capture.Entries().size() == 1 &&
                                 capture.Entries()[0].message.find("cannot be queued") != std::string::npos;
            InitPropertyNameTable();
            const bool resolved = s_Flood[room - 1].index >= 0 && s_Flood[room].index == -1;
            _exit(refused && resolved ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace

namespace
{
TEST(FastPropertyNameTest, EngineSuppliedNamesGetTheirTaggedIdsAndReadBack)
{
    InitPropertyNameTable();
    const struct
    {
        const char* name;
        std::uint32_t id;
        const char* readBack; // the table's name of that id (an alias reads as its built-in)
    } cases[] = {
        {"moxel_LightColor", 0x40000000u, "moxel_LightColor0"},
        {"moxel_LightColor0", 0x40000000u, "moxel_LightColor0"},
        {"moxel_LightColor3", 0x40000003u, "moxel_LightColor3"},
        {"_ProjectionParams", 0x40000026u, "_ProjectionParams"},
        {"glstate_light1_position", 0x40000009u, "moxel_LightPosition1"},
        {"moxel_MatrixV", 0x80000001u, "moxel_MatrixV"},
        {"_CameraToWorld", 0x80000005u, "moxel_CameraToWorld"},
        {"moxel_WorldToShadow", 0x80000006u, "moxel_WorldToShadow0"},
        {"bump", 0xC0000007u, "bump"},
        {"moxel_ProbeVolumeSH", 0xC0000016u, "moxel_ProbeVolumeSH"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FastPropertyName property;
        property.Init(c.name);
        EXPECT_EQ(static_cast<std::uint32_t>(property.index), c.id);
        EXPECT_TRUE(property.IsValid());
        EXPECT_STREQ(property.GetName(), c.readBack);
        EXPECT_EQ(PropertyNameToID(c.name), property.index);
    }
    // Per-draw matrices only, letter case changed, or an element past an array: ordinary names.
    for (const char* name : {"_Object2World", "Bump", "moxel_lightcolor0", "moxel_LightColor8"})
    {
        SCOPED_TRACE(name);
        const int id = PropertyNameToID(name);
        EXPECT_GE(id, 0);
        EXPECT_EQ(static_cast<std::uint32_t>(id) & 0xC0000000u, 0u);
    }
    FastPropertyName outOfRange;
    outOfRange.index = static_cast<int>(0xC0000000u | 23u);
    EXPECT_STREQ(outOfRange.GetName(), "<noninit>");
}
} // namespace

namespace
{
TEST(FastPropertyNameTest, NamesHashToTheirCrc32WithoutTheTopFourBits)
{
    // Check values of the standard CRC-32 (zlib's crc32): "abc" 0x352441C2, "123456789" 0xCBF43926.
    const struct
    {
        const char* name;
        int hash;
    } cases[] = {{"", 0}, {"abc", 0x052441C2}, {"123456789", 0x0BF43926}};
    for (const auto& c : cases)
        EXPECT_EQ(PropertyNameHash(c.name), c.hash) << c.name;
}

TEST(FastPropertyNameTest, IdsAreFoundByTheHashOfAnInternedName)
{
    InitPropertyNameTable();
    int found = 0;
    FindPropertyIdByHash(&found, PropertyNameHash("_HashOnlyProbeNeverInterned"));
    EXPECT_EQ(found, -1);

    const int plain = PropertyNameToID("_HashProbe");
    FindPropertyIdByHash(&found, PropertyNameHash("_HashProbe"));
    EXPECT_EQ(found, plain);

    // An engine-supplied name is found under its tagged id once it has been asked for.
    FindPropertyIdByHash(&found, PropertyNameHash("moxel_SpotDirection6"));
    EXPECT_EQ(found, -1);
    const int builtin = PropertyNameToID("moxel_SpotDirection6");
    EXPECT_EQ(static_cast<std::uint32_t>(builtin) & 0xC0000000u, 0x40000000u);
    FindPropertyIdByHash(&found, PropertyNameHash("moxel_SpotDirection6"));
    EXPECT_EQ(found, builtin);
    // It took no plain id: the next ordinary name follows the last one directly.
    EXPECT_EQ(PropertyNameToID("_HashProbeNext"), plain + 1);
}

TEST(FastPropertyNameTest, GpuProgramParametersNameTheirInputsByTheTablesIds)
{
    InitPropertyNameTable();
    GpuProgramParameters parameters;
    parameters.AddValueParam("_ParameterOfAProgram", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    parameters.AddTextureParam("moxel_Lightmap", 0, -1, kTexDim2D, nullptr);
    ASSERT_EQ(parameters.GetValueParams().size(), 1u);
    EXPECT_EQ(parameters.GetValueParams()[0].nameID, PropertyNameToID("_ParameterOfAProgram"));
    EXPECT_NE(parameters.GetValueParams()[0].nameID, -1);
    EXPECT_EQ(GetBuiltinParamTag(parameters.GetTextureParams()[0].nameID), kBuiltinParamTextureTag);
}
} // namespace
