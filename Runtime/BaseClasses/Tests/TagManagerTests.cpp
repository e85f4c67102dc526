#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassAttributes.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class TagManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        GameManager::RegisterClass();
        LevelGameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        TagManager::RegisterClass();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
        m_Manager = MakeManager();
        ASSERT_NE(m_Manager, nullptr);
    }

    void TearDown() override
    {
        DeleteObject(m_Manager);
        for (TagManager* other : m_Others)
            DeleteObject(other);
        ObjectModelTest::TearDown();
    }

    TagManager* MakeManager()
    {
        auto* manager = static_cast<TagManager*>(
            ProduceObject(TypeOf<TagManager>(), 0, kMemManager, kCreateObjectDefault));
        if (manager != nullptr && m_Manager != nullptr)
            m_Others.push_back(manager);
        return manager;
    }

    // The stored form of the given lists in the current layout.
    static TestBytes StoredForm(const std::vector<std::string>& tags, const std::vector<std::string>& layers,
                                const std::vector<std::pair<std::string, std::uint32_t>>& sortingLayers,
                                bool bigEndian = false)
    {
        StreamBytes bytes(bigEndian);
        bytes.I32(static_cast<std::int32_t>(tags.size()));
        for (const std::string& tag : tags)
            bytes.Str(tag);
        bytes.I32(static_cast<std::int32_t>(layers.size()));
        for (const std::string& layer : layers)
            bytes.Str(layer);
        bytes.I32(static_cast<std::int32_t>(sortingLayers.size()));
        for (const auto& entry : sortingLayers)
            bytes.Str(entry.first).U32(entry.second);
        return bytes.Bytes();
    }

    static std::vector<std::string> LayerNames(const TagManager& manager)
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < TagManager::kLayerCount; ++i)
            names.push_back(manager.LayerToName(i).c_str());
        return names;
    }

    static std::vector<std::string> SortingLayerNames(const TagManager& manager)
    {
        std::vector<std::string> names;
        for (const SortingLayerEntry& entry : manager.GetSortingLayers())
            names.push_back(entry.name.c_str());
        return names;
    }

    static std::vector<std::string> DefaultLayerNames()
    {
        std::vector<std::string> names(32);
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
        return names;
    }

    TagManager* m_Manager = nullptr;
    std::vector<TagManager*> m_Others;
};

TEST_F(TagManagerTest, NewManagerHoldsTheBuiltInTagsLayersAndDefaultSortingLayer)
{
    const struct
    {
        const char* name;
        int tag;
    } kTags[] = {{"Untagged", 0}, {"Respawn", 1},        {"Finish", 2}, {"EditorOnly", 3}, {"MainCamera", 5},
                 {"Player", 6},   {"GameController", 7}, {"", -1},      {"player", -1}};
    for (const auto& expected : kTags)
    {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(m_Manager->NameToTag(core::string(expected.name)), expected.tag);
        if (expected.tag >= 0)
        {
            EXPECT_STREQ(m_Manager->TagToName(static_cast<std::uint32_t>(expected.tag)).c_str(),
                         expected.name);
        }
    }
    EXPECT_TRUE(m_Manager->TagToName(4).empty());
    EXPECT_TRUE(m_Manager->TagToName(20000).empty());

    EXPECT_EQ(LayerNames(*m_Manager), DefaultLayerNames());
    EXPECT_EQ(m_Manager->NameToLayer(core::string("Ignore Raycast")), 2);
    EXPECT_EQ(m_Manager->NameToLayer(core::string("UI")), 5);
    EXPECT_EQ(m_Manager->NameToLayer(core::string("")), -1);

    ASSERT_EQ(m_Manager->GetSortingLayerCount(), 1);
    EXPECT_STREQ(m_Manager->GetSortingLayerName(0).c_str(), "Default");
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueID(0), 0u);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromName(core::string("Default")), 0);
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 0);

    TagManager::NumberToNameMap defined;
    m_Manager->GetDefinedTags(defined);
    std::vector<std::uint32_t> numbers;
    for (const auto& entry : defined)
        numbers.push_back(entry.first);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 6, 7}));
}

TEST_F(TagManagerTest, ClassIsASealedGlobalManagerThatSkipsReferenceTraversal)
{
    const TypeInfo* type = TypeOf<TagManager>();
    EXPECT_STREQ(type->name, "TagManager");
    EXPECT_EQ(type->classID, 78);
    EXPECT_EQ(type->base, TypeOf<GlobalGameManager>());
    EXPECT_TRUE(type->isSealed);
    EXPECT_FALSE(type->isAbstract);
    EXPECT_TRUE(HasClassAttribute(type, GetNoReferenceTraversalAttributeType()));
    EXPECT_FALSE(HasClassAttribute(TypeOf<GlobalGameManager>(), GetNoReferenceTraversalAttributeType()));
    std::uint64_t count = 0;
    EXPECT_EQ(TagManager::GetClassAttributes(&count), type->attributes);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(m_Manager->IgnoresReferenceTracking());
    EXPECT_STREQ(m_Manager->GetName(), "TagManager");

    EXPECT_EQ(GetTagManagerPtr(), nullptr);
    ASSERT_TRUE(SetManagerPtrInContext(kTagManagerIndex, m_Manager));
    EXPECT_EQ(GetTagManager(), m_Manager);
    EXPECT_EQ(GetTagManagerPtr(), m_Manager);
    SetManagerPtrInContext(kTagManagerIndex, nullptr);
}

TEST_F(TagManagerTest, LayerIndexOutsideTheLayersIsReportedAndNamesNothing)
{
    for (std::uint32_t layer : {32u, static_cast<std::uint32_t>(-1)})
    {
        LogCapture capture;
        EXPECT_TRUE(m_Manager->LayerToName(layer).empty());
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "Layer index out of bounds");
        EXPECT_EQ(capture.Entries()[0].logType, kLogTypeError);
    }
    EXPECT_TRUE(m_Manager->LayerToName(3).empty());
    EXPECT_STREQ(m_Manager->LayerToName(31).c_str(), "");
}

TEST_F(TagManagerTest, RepeatedRegistrationsAreLoggedAndTheFirstStays)
{
    LogCapture capture;
    m_Manager->RegisterDefaultTag(20000, core::string("Player"));
    m_Manager->RegisterDefaultTag(5, core::string("Boss"));
    m_Manager->RegisterDefaultLayer(9, core::string("Water"));
    m_Manager->RegisterDefaultLayer(4, core::string("Lava"));
    m_Manager->RegisterDefaultTag(20001, core::string(""));
    m_Manager->RegisterDefaultTag(20002, core::string(""));

    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        messages.push_back(entry.message);
        EXPECT_EQ(entry.mode, kLogModeLog);
        EXPECT_EQ(entry.instanceID, m_Manager->GetInstanceID());
    }
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Default GameObject Tag: Player already registered",
                            "Default GameObject Tag for name: Boss already registered",
                            "Default GameObject BitMask: Water already registered",
                            "Default GameObject BitMask for name: Lava already registered",
                        }));
    EXPECT_STREQ(m_Manager->TagToName(20000).c_str(), "Player");
    EXPECT_EQ(m_Manager->NameToTag(core::string("Player")), 6);
    EXPECT_STREQ(m_Manager->TagToName(5).c_str(), "MainCamera");
    EXPECT_EQ(m_Manager->NameToTag(core::string("Boss")), 5);
    EXPECT_STREQ(m_Manager->LayerToName(9).c_str(), "Water");
    EXPECT_EQ(m_Manager->NameToLayer(core::string("Water")), 4);
    EXPECT_STREQ(m_Manager->LayerToName(4).c_str(), "Water");
    EXPECT_EQ(m_Manager->NameToLayer(core::string("")), -1);
    EXPECT_EQ(m_Manager->NameToTag(core::string("")), 20001);
}

TEST_F(TagManagerTest, RegisteringALayerOutsideTheLayersIsRefused)
{
    LogCapture capture;
    m_Manager->RegisterDefaultLayer(32, core::string("Outside"));
    EXPECT_EQ(m_Manager->NameToLayer(core::string("Outside")), -1);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].logType, kLogTypeError);
}

TEST_F(TagManagerTest, SortingLayerConversionsGoByPositionRelativeToTheDefault)
{
    ReadObjectStream(*m_Manager, StoredForm({}, {}, {{"Back", 5}, {"Default", 0}, {"Front", 9}}));
    ASSERT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 1);

    const struct
    {
        int value;
        const char* name;
        std::uint32_t uniqueID;
        int index;
    } kByValue[] = {
        {-1, "Back", 5, 0},
        {0, "Default", 0, 1},
        {1, "Front", 9, 2},
        {2, "<unknown layer>", 0, 0},
        {-2, "<unknown layer>", 0, 0},
        {INT32_MAX, "<unknown layer>", 0, 0},
        {INT32_MIN, "<unknown layer>", 0, 0},
    };
    for (const auto& expected : kByValue)
    {
        SCOPED_TRACE(expected.value);
        EXPECT_STREQ(m_Manager->GetSortingLayerNameFromValue(expected.value).c_str(), expected.name);
        EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromValue(expected.value), expected.uniqueID);
        EXPECT_EQ(m_Manager->GetSortingLayerIndexFromValue(expected.value), expected.index);
    }

    const struct
    {
        const char* name;
        std::uint32_t uniqueID;
        int value;
        const char* nameFromID;
        bool valid;
    } kByName[] = {
        {"Back", 5, -1, "Back", true},  {"Default", 0, 0, "Default", true},
        {"Front", 9, 1, "Front", true}, {"Middle", 7, 0, "<unknown layer>", false},
        {"", 0, 0, "Default", true},
    };
    for (const auto& expected : kByName)
    {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName(core::string(expected.name)),
                  expected.valid ? expected.uniqueID : 0u);
        EXPECT_EQ(m_Manager->GetSortingLayerValueFromName(core::string(expected.name)), expected.value);
        EXPECT_STREQ(m_Manager->GetSortingLayerNameFromUniqueID(expected.uniqueID).c_str(),
                     expected.nameFromID);
        EXPECT_EQ(m_Manager->IsSortingLayerUniqueIDValid(expected.uniqueID), expected.valid);
        EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(expected.uniqueID), expected.value);
    }
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(7), 0);

    // Raw positions outside the list name no layer.
    for (int position : {-1, 3, INT32_MAX})
    {
        EXPECT_EQ(m_Manager->GetSortingLayerUniqueID(position), 0u);
        EXPECT_STREQ(m_Manager->GetSortingLayerName(position).c_str(), "<unknown layer>");
    }
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueID(2), 9u);
}

TEST_F(TagManagerTest, StoredDefaultEntryUnderAnotherNameKeepsDefaultForUniqueIDZero)
{
    ReadObjectStream(*m_Manager, StoredForm({}, {}, {{"Ground", 0}, {"Sky", 3}}));
    EXPECT_STREQ(m_Manager->GetSortingLayerNameFromUniqueID(0).c_str(), "Default");
    EXPECT_STREQ(m_Manager->GetSortingLayerNameFromValue(0).c_str(), "Ground");
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromName(core::string("Sky")), 1);
}

TEST_F(TagManagerTest, StreamFormIsByteExactAndLeavesEmptyTagsOutOfFiles)
{
    ReadObjectStream(*m_Manager, StoredForm({"A", "", "B"}, {}, {{"Back", 5}, {"Default", 0}}));
    EXPECT_STREQ(m_Manager->TagToName(20000).c_str(), "A");
    EXPECT_STREQ(m_Manager->TagToName(20001).c_str(), "");
    EXPECT_STREQ(m_Manager->TagToName(20002).c_str(), "B");
    EXPECT_EQ(m_Manager->NameToTag(core::string("")), 20001);
    m_Manager->RegisterDefaultLayer(8, core::string("Ground"));
    m_Manager->RegisterDefaultTag(30000, core::string("Last"));
    m_Manager->RegisterDefaultTag(30001, core::string("Beyond"));

    std::vector<std::string> layers = DefaultLayerNames();
    layers[8] = "Ground";
    const std::vector<std::pair<std::string, std::uint32_t>> sorting = {{"Back", 5}, {"Default", 0}};
    EXPECT_EQ(WriteObjectStream(*m_Manager), StoredForm({"A", "", "B", "Last"}, layers, sorting));
    const TestBytes inFile = WriteObjectStream(*m_Manager, kTransferReadWriteFromSerializedFile);
    EXPECT_EQ(inFile, StoredForm({"A", "B", "Last"}, layers, sorting));

    // Reloading the file's form renumbers the tags after the left-out one.
    TagManager* reloaded = MakeManager();
    const TestReadResult read = ReadObjectStream(*reloaded, inFile, kTransferReadWriteFromSerializedFile);
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(read.consumed, inFile.size());
    EXPECT_STREQ(reloaded->TagToName(20001).c_str(), "B");
    EXPECT_EQ(reloaded->NameToTag(core::string("Last")), 20002);
    EXPECT_EQ(LayerNames(*reloaded), layers);
    EXPECT_EQ(reloaded->GetDefaultSortingLayerIndex(), 1);
}

TEST_F(TagManagerTest, StoredLayersFillOnlyTheUserLayers)
{
    std::vector<std::string> stored(40);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = "Stored" + std::to_string(i);
    stored[12] = "";
    stored[14] = "";
    ReadObjectStream(*m_Manager, StoredForm({}, stored, {}));
    std::vector<std::string> expected = DefaultLayerNames();
    for (size_t i = 8; i < 32; ++i)
        expected[i] = stored[i];
    EXPECT_EQ(LayerNames(*m_Manager), expected);
    EXPECT_EQ(m_Manager->NameToLayer(core::string("Stored3")), -1);
    EXPECT_EQ(m_Manager->NameToLayer(core::string("Stored33")), -1);
    EXPECT_EQ(m_Manager->NameToLayer(core::string("")), 12);

    // Fewer than 32 stored names leave the rest empty.
    TagManager* few = MakeManager();
    ReadObjectStream(*few, StoredForm({}, {"x", "x", "x", "x", "x", "x", "x", "x", "Nine"}, {}));
    expected = DefaultLayerNames();
    expected[8] = "Nine";
    EXPECT_EQ(LayerNames(*few), expected);
}

TEST_F(TagManagerTest, ReadWithoutDefaultSortingLayerPutsOneInFront)
{
    const TestBytes bytes = StoredForm({}, {}, {{"Back", 5}, {"Front", 9}});
    ReadObjectStream(*m_Manager, bytes);
    EXPECT_EQ(SortingLayerNames(*m_Manager), (std::vector<std::string>{"Default", "Back", "Front"}));
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(5), 1);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(9), 2);

    // An empty stored list reads as the single default layer.
    TagManager* empty = MakeManager();
    ReadObjectStream(*empty, StoredForm({}, {}, {}));
    EXPECT_EQ(SortingLayerNames(*empty), (std::vector<std::string>{"Default"}));
}

TEST_F(TagManagerTest, BigEndianDataReadsLikeLittleEndianData)
{
    std::vector<std::string> layers = DefaultLayerNames();
    layers[10] = "Enemies";
    const std::vector<std::pair<std::string, std::uint32_t>> sorting = {{"Back", 0x01020304}, {"Default", 0}};
    ReadObjectStream(*m_Manager, StoredForm({"Boss", "Key"}, layers, sorting));
    TagManager* swapped = MakeManager();
    const TestBytes big = StoredForm({"Boss", "Key"}, layers, sorting, true);
    const TestReadResult read =
        ReadObjectStream<SwappedStreamReadTransfer>(*swapped, big, kTransferSwapEndianess);
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(read.consumed, big.size());
    EXPECT_EQ(WriteObjectStream(*swapped), WriteObjectStream(*m_Manager));
    EXPECT_EQ(swapped->GetSortingLayerUniqueID(0), 0x01020304u);
}

TEST_F(TagManagerTest, StoredCountsThatCannotFitAreRefusedBeforeSizing)
{
    for (std::int32_t count : {INT32_MAX, -1, 1 << 28})
    {
        SCOPED_TRACE(count);
        TagManager* manager = MakeManager();
        StreamBytes bytes;
        bytes.I32(1).Str("Tag").I32(count).Str("Layer");
        LogCapture capture;
        const TestReadResult read = ReadObjectStream(*manager, bytes.Bytes());
        EXPECT_TRUE(read.outOfBounds);
        EXPECT_FALSE(capture.Entries().empty());
        // What was read before stays; the rest is the reset state.
        EXPECT_EQ(manager->NameToTag(core::string("Tag")), 20000);
        EXPECT_EQ(LayerNames(*manager), DefaultLayerNames());
        EXPECT_EQ(SortingLayerNames(*manager), (std::vector<std::string>{"Default"}));
    }
}

TEST_F(TagManagerTest, TypeTreeDescribesTheThreeAlignedVectors)
{
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Manager, tree));
    EXPECT_EQ(DescribeTypeTree(tree), "Base:TagManager:32768:-1:v2\n"
                                      "  tags:vector:32768:-1\n"
                                      "    Array:Array:49152:-1\n"
                                      "      size:int:0:4\n"
                                      "      data:string:32768:-1\n"
                                      "        Array:Array:16385:-1\n"
                                      "          size:int:1:4\n"
                                      "          data:char:1:1\n"
                                      "  layers:vector:32768:-1\n"
                                      "    Array:Array:49152:-1\n"
                                      "      size:int:0:4\n"
                                      "      data:string:32768:-1\n"
                                      "        Array:Array:16385:-1\n"
                                      "          size:int:1:4\n"
                                      "          data:char:1:1\n"
                                      "  m_SortingLayers:vector:32768:-1\n"
                                      "    Array:Array:49152:-1\n"
                                      "      size:int:0:4\n"
                                      "      data:SortingLayerEntry:32768:-1\n"
                                      "        name:string:32768:-1\n"
                                      "          Array:Array:16385:-1\n"
                                      "            size:int:1:4\n"
                                      "            data:char:1:1\n"
                                      "        uniqueID:unsigned int:16384:4\n");
}

TEST_F(TagManagerTest, SafeReadOfTheCurrentLayoutMatchesTheStreamRead)
{
    std::vector<std::string> layers = DefaultLayerNames();
    layers[20] = "Water2";
    const TestBytes bytes = StoredForm({"Boss", "", "Key"}, layers, {{"Back", 5}, {"Front", 9}});
    ReadObjectStream(*m_Manager, bytes);

    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Manager, tree));
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        TagManager* safe = MakeManager();
        const TestBytes stored =
            StoredForm({"Boss", "", "Key"}, layers, {{"Back", 5}, {"Front", 9}}, bigEndian);
        const ObjectSafeReadResult result =
            SafeReadObjectStream(*safe, tree, stored, bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_TRUE(result.begun);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(WriteObjectStream(*safe), WriteObjectStream(*m_Manager));
        EXPECT_EQ(SortingLayerNames(*safe), (std::vector<std::string>{"Default", "Back", "Front"}));
    }
}

// The first stored layout: one string field per layer.
struct TagManagerVersion1
{
    static const char* GetTypeString() { return "TagManager"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(tags, "tags");
        for (int i = 0; i < 32; ++i)
        {
            char name[64];
            std::snprintf(name, sizeof(name), i < 8 ? "Builtin Layer %d" : "User Layer %d", i);
            transfer.Transfer(layers[i], name);
        }
    }
    dynamic_array<core::string> tags{kMemTempAlloc};
    core::string layers[32];
};

TEST_F(TagManagerTest, VersionOneLayersAreReadFromTheirOwnFields)
{
    TagManagerVersion1 old;
    old.tags.push_back(core::string("Boss"));
    for (int i = 0; i < 32; ++i)
        old.layers[i] = ("Old" + std::to_string(i)).c_str();
    old.layers[9] = "";
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildTypeTree(old, tree));
    const TestBytes bytes = WriteToBytes(old);

    const ObjectSafeReadResult result = SafeReadObjectStream(*m_Manager, tree, bytes);
    EXPECT_FALSE(result.failed);
    std::vector<std::string> expected = DefaultLayerNames();
    for (int i = 8; i < 32; ++i)
        expected[i] = ("Old" + std::to_string(i));
    expected[9] = "";
    EXPECT_EQ(LayerNames(*m_Manager), expected);
    EXPECT_EQ(m_Manager->NameToLayer(core::string("")), 9);
    EXPECT_EQ(m_Manager->NameToTag(core::string("Boss")), 20000);
    // No sorting layers were stored: the default one stays.
    EXPECT_EQ(SortingLayerNames(*m_Manager), (std::vector<std::string>{"Default"}));
}
} // namespace
