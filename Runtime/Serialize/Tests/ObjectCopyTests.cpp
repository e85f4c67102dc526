#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// A text asset that records the checks and awakes a copy gives it.
class CopyProbe : public TextAsset
{
    MOXEL_DECLARE_OBJECT_CLASS(CopyProbe, TextAsset)
    explicit CopyProbe(MemLabelIdentifier label) : TextAsset(label) {}
    void CheckConsistency() override { calls.push_back("check"); }
    void AwakeFromLoad(int mode) override { calls.push_back("awake " + std::to_string(mode)); }
    std::vector<std::string> calls;
};
TypeInfo CopyProbe::s_TypeInfo;
void CopyProbe::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<TextAsset>();
    record.factory = &ProduceClassObject<CopyProbe>;
    record.name = "CopyProbe";
    record.classID = 9301;
    record.size = sizeof(CopyProbe);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}

// An object whose layout depends on the instance: it serializes fieldCount ints.
class LayoutProbe : public NamedObject
{
    MOXEL_DECLARE_OBJECT_CLASS(LayoutProbe, NamedObject)
    explicit LayoutProbe(MemLabelIdentifier label) : NamedObject(label) {}
    bool HasInstanceDependentLayout() const override { return true; }
    void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferTypeTree(TypeTreeBuilder& transfer) override { Transfer(transfer); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[3] = {"first", "second", "third"};
        Super::Transfer(transfer);
        for (int i = 0; i < fieldCount; ++i)
            transfer.Transfer(values[i], kNames[i]);
    }
    int fieldCount = 1;
    std::int32_t values[3] = {0, 0, 0};
};
TypeInfo LayoutProbe::s_TypeInfo;
void LayoutProbe::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<NamedObject>();
    record.factory = &ProduceClassObject<LayoutProbe>;
    record.name = "LayoutProbe";
    record.classID = 9302;
    record.size = sizeof(LayoutProbe);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}

// A named asset with no fields of its own: every visitor reaches NamedObject's body.
class NameOnlyProbe : public NamedObject
{
    MOXEL_DECLARE_OBJECT_CLASS(NameOnlyProbe, NamedObject)
    explicit NameOnlyProbe(MemLabelIdentifier label) : NamedObject(label) {}
};
TypeInfo NameOnlyProbe::s_TypeInfo;
void NameOnlyProbe::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<NamedObject>();
    record.factory = &ProduceClassObject<NameOnlyProbe>;
    record.name = "NameOnlyProbe";
    record.classID = 9305;
    record.size = sizeof(NameOnlyProbe);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}

// Children are hierarchy links (0x41), the parent is walked with 0x1 only and the asset with
// no flags, as the engine's bodies give them.
class HierarchyNode : public Object
{
    MOXEL_DECLARE_OBJECT_CLASS(HierarchyNode, Object)
    explicit HierarchyNode(MemLabelIdentifier label) : Object(label) {}
    void VirtualTransferRemap(PPtrRemapTransfer& transfer) override
    {
        transfer.PushMetaFlag(0x41);
        for (InstanceID& child : children)
            transfer.RemapInstanceID(child);
        transfer.PopMetaFlag();
        transfer.PushMetaFlag(0x1);
        transfer.RemapInstanceID(parent);
        transfer.PopMetaFlag();
        transfer.RemapInstanceID(asset);
    }
    std::vector<InstanceID> children;
    InstanceID parent = 0;
    InstanceID asset = 0;
};
TypeInfo HierarchyNode::s_TypeInfo;
void HierarchyNode::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<Object>();
    record.factory = &ProduceClassObject<HierarchyNode>;
    record.name = "HierarchyNode";
    record.classID = 9304;
    record.size = sizeof(HierarchyNode);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}

class ObjectCopyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(RegisterTextAssetFactory());
        RegisterAllClasses();
        CopyProbe::RegisterClass();
        LayoutProbe::RegisterClass();
        HierarchyNode::RegisterClass();
        NameOnlyProbe::RegisterClass();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(49, nullptr, 0);
    }

    template <class T>
    T* Make()
    {
        T* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }
    void Delete(Object* object)
    {
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), object));
        DeleteObject(object);
    }

    static std::vector<std::uint8_t> Bytes(const dynamic_array<std::uint8_t>& buffer)
    {
        return std::vector<std::uint8_t>(buffer.begin(), buffer.end());
    }

    std::vector<Object*> m_Objects;
};

TEST_F(ObjectCopyTest, TextAssetStreamFormAndRoundTrip)
{
    struct Case
    {
        std::string text;
        std::vector<std::uint8_t> scriptBytes; // after the 4 bytes of the empty name
    };
    const Case cases[] = {
        {std::string(), {0, 0, 0, 0}},
        {std::string("hello"), {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
        {std::string("a\0b", 3), {3, 0, 0, 0, 'a', 0, 'b', 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.text.size()) + " bytes");
        TextAsset* source = Make<TextAsset>();
        ASSERT_NE(source, nullptr);
        source->SetScript(core::string(c.text.data(), c.text.size()));
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        LogCapture log;
        ASSERT_TRUE(WriteObjectToVector(*source, buffer));
        std::vector<std::uint8_t> expected{0, 0, 0, 0};
        expected.insert(expected.end(), c.scriptBytes.begin(), c.scriptBytes.end());
        EXPECT_EQ(Bytes(buffer), expected);

        TextAsset* read = Make<TextAsset>();
        read->SetScript(core::string("previous content"));
        ASSERT_TRUE(ReadObjectFromVector(*read, buffer, kTransferCopyThroughMemory));
        ASSERT_EQ(read->GetScript().size(), c.text.size());
        EXPECT_EQ(std::memcmp(read->GetScript().data(), c.text.data(), c.text.size()), 0);
        // The text view ends at a zero byte; the byte view holds every byte.
        EXPECT_EQ(std::strlen(read->GetScript().c_str()), std::strlen(c.text.c_str()));
        EXPECT_TRUE(log.Entries().empty());

        read->SetScript(read->GetScript());
        EXPECT_EQ(read->GetScript().size(), c.text.size());
    }
}

TEST_F(ObjectCopyTest, TextAssetSwappedReadTakesABigEndianLength)
{
    const std::uint8_t stored[] = {0, 0, 0, 2, 'm', 'e', 0, 0, 0, 0, 0, 3, 'x', 'y', 'z', 0};
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(std::begin(stored), std::end(stored));
    MemoryBufferCacheReader cacher(buffer);
    SwappedStreamReadTransfer reader;
    reader.SetupRead(kTransferSwapEndianess, kMemBaseObject);
    reader.Bind(cacher, 0, buffer.size());
    TextAsset* asset = Make<TextAsset>();
    asset->VirtualTransferSwappedRead(reader);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.EndRead(), sizeof(stored));
    EXPECT_STREQ(asset->GetName(), "me");
    EXPECT_STREQ(asset->GetScript().c_str(), "xyz");
}

TEST_F(ObjectCopyTest, TextAssetTypeTreeReplacesWhatTheTreeHeld)
{
    TextAsset* asset = Make<TextAsset>();
    TypeTree tree(kMemTypeTree);
    tree.AddChild(tree.Root());
    tree.AddChild(tree.Root());
    ASSERT_TRUE(GenerateTypeTree(*asset, tree));
    ASSERT_EQ(tree.GetNodeCount(), 9);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "TextAsset");
    const TypeTreeIterator script = root.FindChildByPath("m_Script");
    ASSERT_FALSE(script.IsNull());
    EXPECT_STREQ(script.Type(), "string");
    EXPECT_EQ(script.GetNode().m_MetaFlag & kTextAssetScriptMetaFlags, kTextAssetScriptMetaFlags);
    EXPECT_EQ(script.GetNode().m_ByteSize, -1);
    const TypeTreeIterator array = script.FirstChild();
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_EQ(array.GetNode().m_IsArray, 1);
    EXPECT_NE(array.GetNode().m_MetaFlag & kMetaFlagAlignBytes, 0u);
    EXPECT_NE(array.GetNode().m_MetaFlag & kMetaFlagStringArray, 0u);
    const TypeTreeIterator element = array.FindChildByPath("data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "char");
    EXPECT_EQ(element.GetNode().m_ByteSize, 1);
    EXPECT_TRUE(tree.GetNode(0).m_MetaFlag & kMetaFlagAnyChildAligns);
}

// A stored text asset whose fields come in the other order, and one without the text.
template <bool kWithScript>
struct StoredTextAsset
{
    static const char* GetTypeString() { return "TextAsset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (kWithScript)
            transfer.Transfer(script, "m_Script");
        transfer.Transfer(name, "m_Name");
    }
    core::string script = core::string("stored\0text", 11);
    core::string name = core::string("stored name");
};

template <typename Stored>
bool SafeReadInto(Object& object, Stored& stored)
{
    StoredForm form;
    MakeStoredForm(stored, form);
    TestCacheSource source(form.bytes, 16);
    SafeReadTransfer reader;
    if (!reader.BeginObject(form.tree.Root(), 0, form.bytes.size(), kNoTransferFlags,
                            object.GetMemoryLabel()))
        return false;
    reader.Bind(source.Cacher());
    SafeReadObject(object, reader);
    reader.EndRead();
    return !reader.HasFailed();
}

TEST_F(ObjectCopyTest, TextAssetSafeReadFindsItsFieldsByName)
{
    TextAsset* reordered = Make<TextAsset>();
    StoredTextAsset<true> withScript;
    ASSERT_TRUE(SafeReadInto(*reordered, withScript));
    EXPECT_STREQ(reordered->GetName(), "stored name");
    ASSERT_EQ(reordered->GetScript().size(), 11u);
    EXPECT_EQ(std::memcmp(reordered->GetScript().data(), "stored\0text", 11), 0);

    TextAsset* withoutText = Make<TextAsset>();
    withoutText->SetScript(core::string("kept"));
    StoredTextAsset<false> withoutScript;
    ASSERT_TRUE(SafeReadInto(*withoutText, withoutScript));
    EXPECT_STREQ(withoutText->GetName(), "stored name");
    EXPECT_STREQ(withoutText->GetScript().c_str(), "kept");

    // Its own stored form read back through the safe reader.
    TextAsset* source = Make<TextAsset>();
    source->SetName("own");
    source->SetScript(core::string("x\0y", 3));
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, buffer));
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(*source, tree));
    MemoryBufferCacheReader cacher(buffer);
    SafeReadTransfer reader;
    ASSERT_TRUE(
        reader.BeginObject(tree.Root(), 0, buffer.size(), kTransferCopyThroughMemory, kMemBaseObject));
    reader.Bind(cacher);
    TextAsset* read = Make<TextAsset>();
    SafeReadObject(*read, reader);
    reader.EndRead();
    EXPECT_STREQ(read->GetName(), "own");
    ASSERT_EQ(read->GetScript().size(), 3u);
    EXPECT_EQ(std::memcmp(read->GetScript().data(), "x\0y", 3), 0);
}

TEST_F(ObjectCopyTest, NamedObjectBodySafeReadsTheNameOfASubclassWithoutItsOwnBody)
{
    NameOnlyProbe* source = Make<NameOnlyProbe>();
    source->SetName("kept through the safe reader");
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, buffer));
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(*source, tree));

    MemoryBufferCacheReader cacher(buffer);
    SafeReadTransfer reader;
    ASSERT_TRUE(reader.BeginObject(tree.Root(), 0, buffer.size(), kTransferCopyThroughMemory, kMemBaseObject));
    reader.Bind(cacher);
    NameOnlyProbe* read = Make<NameOnlyProbe>();
    SafeReadObject(*read, reader);
    EXPECT_FALSE(reader.HasFailed());
    reader.EndRead();
    EXPECT_STREQ(read->GetName(), "kept through the safe reader");
}

TEST_F(ObjectCopyTest, CopyGivesTheDestinationTheSourceStateThenChecksAndAwakesIt)
{
    CopyProbe* source = Make<CopyProbe>();
    source->SetName("source");
    source->SetScript(core::string("zero\0byte", 9));
    CopyProbe* destination = Make<CopyProbe>();
    const InstanceID destinationID = destination->GetInstanceID();
    LogCapture log;
    EXPECT_TRUE(CopySerializedData(*source, *destination));
    EXPECT_EQ(destination->GetInstanceID(), destinationID);
    EXPECT_STREQ(destination->GetName(), "source");
    ASSERT_EQ(destination->GetScript().size(), 9u);
    EXPECT_EQ(std::memcmp(destination->GetScript().data(), "zero\0byte", 9), 0);
    EXPECT_EQ(destination->calls, (std::vector<std::string>{"check", "awake 0"}));
    EXPECT_TRUE(source->calls.empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ObjectCopyTest, CopiesBetweenDifferentClassesOrLayoutsAreRefused)
{
    TextAsset* text = Make<TextAsset>();
    text->SetScript(core::string("text"));
    CopyProbe* probe = Make<CopyProbe>();
    probe->SetScript(core::string("probe"));
    LayoutProbe* oneField = Make<LayoutProbe>();
    oneField->values[0] = 5;
    LayoutProbe* twoFields = Make<LayoutProbe>();
    twoFields->fieldCount = 2;

    struct Case
    {
        const char* what;
        Object* source;
        Object* destination;
    };
    const Case cases[] = {
        {"a text asset into a derived class", text, probe},
        {"a derived class into a text asset", probe, text},
        {"instance layouts of one and two fields", oneField, twoFields},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(CopySerializedData(*c.source, *c.destination));
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Source and Destination Types do not match");
    }
    EXPECT_STREQ(probe->GetScript().c_str(), "probe");
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_STREQ(text->GetScript().c_str(), "text");
    EXPECT_EQ(twoFields->values[0], 0);

    // Equal instance layouts copy.
    LayoutProbe* alsoOneField = Make<LayoutProbe>();
    EXPECT_TRUE(CopySerializedData(*oneField, *alsoOneField));
    EXPECT_EQ(alsoOneField->values[0], 5);
}

TEST_F(ObjectCopyTest, SerializedDataComparisonDecidesWhetherToCopy)
{
    CopyProbe* a = Make<CopyProbe>();
    a->SetScript(core::string("same"));
    CopyProbe* b = Make<CopyProbe>();
    b->SetScript(core::string("same"));
    EXPECT_TRUE(IsSerializedDataEqual(*a, *a));
    EXPECT_TRUE(IsSerializedDataEqual(*a, *b));
    EXPECT_TRUE(CopySerializedDataIfDifferent(*a, *b));
    EXPECT_TRUE(b->calls.empty());

    b->SetScript(core::string("other"));
    EXPECT_FALSE(IsSerializedDataEqual(*a, *b));
    EXPECT_TRUE(CopySerializedDataIfDifferent(*a, *b));
    EXPECT_STREQ(b->GetScript().c_str(), "same");
    EXPECT_EQ(b->calls, (std::vector<std::string>{"check", "awake 0"}));
}

TEST_F(ObjectCopyTest, StreamsThatEndEarlyAreReportedAndLongerOnesAreNot)
{
    HierarchyNode* empty = Make<HierarchyNode>();
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.push_back(1);
    {
        LogCapture log;
        EXPECT_TRUE(WriteObjectToVector(*empty, buffer));
        EXPECT_TRUE(buffer.empty());
        EXPECT_TRUE(log.Entries().empty());
    }

    TextAsset* source = Make<TextAsset>();
    source->SetScript(core::string("12345678"));
    ASSERT_TRUE(WriteObjectToVector(*source, buffer));
    {
        dynamic_array<std::uint8_t> longer(buffer, kMemTempAlloc);
        longer.push_back(0xEE);
        longer.push_back(0xEE);
        LogCapture log;
        TextAsset* read = Make<TextAsset>();
        EXPECT_TRUE(ReadObjectFromVector(*read, longer, kTransferCopyThroughMemory));
        EXPECT_STREQ(read->GetScript().c_str(), "12345678");
        EXPECT_TRUE(log.Entries().empty());
    }
    {
        dynamic_array<std::uint8_t> shorter(buffer, kMemTempAlloc);
        shorter.resize(buffer.size() - 3);
        LogCapture log;
        TextAsset* read = Make<TextAsset>();
        EXPECT_FALSE(ReadObjectFromVector(*read, shorter, kTransferCopyThroughMemory));
        const auto entries = log.Entries();
        ASSERT_GE(entries.size(), 2u);
        EXPECT_NE(entries.front().message.find("MemoryStream"), std::string::npos);
        EXPECT_EQ(entries.back().message, "Error while reading serialized data.");
    }
}

TEST_F(ObjectCopyTest, HierarchyCollectionFollowsOnlyHierarchyLinksDownward)
{
    HierarchyNode* outer = Make<HierarchyNode>();
    HierarchyNode* root = Make<HierarchyNode>();
    HierarchyNode* first = Make<HierarchyNode>();
    HierarchyNode* second = Make<HierarchyNode>();
    HierarchyNode* gone = Make<HierarchyNode>();
    TextAsset* asset = Make<TextAsset>();
    outer->children = {root->GetInstanceID()};
    root->parent = outer->GetInstanceID();
    root->children = {first->GetInstanceID(), second->GetInstanceID(), gone->GetInstanceID()};
    for (HierarchyNode* child : {first, second})
    {
        child->parent = root->GetInstanceID();
        child->asset = asset->GetInstanceID();
    }
    // A cycle through a hierarchy link ends at the objects already collected.
    second->children = {root->GetInstanceID()};
    const InstanceID goneID = gone->GetInstanceID();
    Delete(gone);

    InstanceIDSet ids;
    CollectObjectHierarchy(*root, ids);
    EXPECT_EQ(
        std::vector<InstanceID>(ids.begin(), ids.end()),
        (std::vector<InstanceID>{second->GetInstanceID(), first->GetInstanceID(), root->GetInstanceID()}));
    EXPECT_EQ(ids.count(goneID), 0u);

    dynamic_array<Object*> objects(kMemTempAlloc);
    CollectObjectHierarchyObjects(*root, objects);
    EXPECT_EQ(std::vector<Object*>(objects.begin(), objects.end()),
              (std::vector<Object*>{second, first, root}));
}

TEST_F(ObjectCopyTest, ADeepHierarchyIsCollectedWithoutDeepRecursion)
{
    constexpr int kDepth = 20000;
    std::vector<HierarchyNode*> chain;
    for (int i = 0; i < kDepth; ++i)
    {
        chain.push_back(Make<HierarchyNode>());
        if (i > 0)
            chain[i - 1]->children = {chain[i]->GetInstanceID()};
    }
    InstanceIDSet ids;
    CollectObjectHierarchy(*chain.front(), ids);
    EXPECT_EQ(ids.size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(ids.count(chain.back()->GetInstanceID()), 1u);
}
} // namespace
