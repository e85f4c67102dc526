#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

namespace
{
// Records every call and answers from a table (unlisted IDs map to themselves).
class RecordingMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        calls.emplace_back(oldID, metaFlags);
        for (const std::pair<InstanceID, InstanceID>& entry : table)
        {
            if (entry.first == oldID)
                return entry.second;
        }
        return oldID;
    }

    std::vector<std::pair<InstanceID, InstanceID>> table;
    std::vector<std::pair<InstanceID, TransferMetaFlags>> calls;
};

struct RemapPart
{
    MOXEL_DECLARE_SERIALIZE(RemapPart)
    PPtr<TestAsset> m_Asset;
    float m_Weight = 0.0f;
};

template <class TransferFunction>
void RemapPart::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Weight, "m_Weight");
    transfer.Transfer(m_Asset, "m_Asset");
}

// A value with references at the top, in a nested part under meta flags, in an array of parts,
// and among fields that hold no references.
struct RemapSample
{
    MOXEL_DECLARE_SERIALIZE(RemapSample)
    std::int32_t m_Count = 7;
    core::string m_Label;
    PPtr<TestComponent> m_Owner;
    RemapPart m_Part;
    dynamic_array<RemapPart> m_Parts;
    dynamic_array<std::int32_t> m_Numbers;
    PPtr<TestAsset> m_Last;
};

template <class TransferFunction>
void RemapSample::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Label, "m_Label");
    transfer.Transfer(m_Owner, "m_Owner", 0x41);
    transfer.Transfer(m_Part, "m_Part", 0x10);
    transfer.Transfer(m_Parts, "m_Parts");
    transfer.Transfer(m_Numbers, "m_Numbers");
    transfer.Transfer(m_Last, "m_Last");
}

RemapSample MakeSample()
{
    RemapSample sample;
    sample.m_Label = core::string("label");
    sample.m_Owner.SetInstanceID(10);
    sample.m_Part.m_Asset.SetInstanceID(20);
    sample.m_Parts.resize(2);
    sample.m_Parts[0].m_Asset.SetInstanceID(30);
    sample.m_Parts[1].m_Asset.SetInstanceID(0);
    sample.m_Numbers.push_back(5);
    sample.m_Last.SetInstanceID(40);
    return sample;
}
} // namespace

TEST(PPtrRemapTransfer, MetaFlagStackPushPopAndAdd)
{
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    EXPECT_EQ(remap.GetMetaFlags(), 0u);
    EXPECT_EQ(remap.GetMetaFlagDepth(), 1u);
    remap.PushMetaFlag(0x40);
    remap.PushMetaFlag(0x1);
    EXPECT_EQ(remap.GetMetaFlags(), 0x41u);
    remap.PopMetaFlag();
    EXPECT_EQ(remap.GetMetaFlags(), 0x40u);
    remap.AddMetaFlag(0x2);
    EXPECT_EQ(remap.GetMetaFlags(), 0x42u);
    EXPECT_EQ(remap.GetMetaFlagDepth(), 2u);
    remap.PopMetaFlag();
    EXPECT_EQ(remap.GetMetaFlags(), 0u);

    // Flags added to the first entry stay under later pushes and pops.
    remap.AddMetaFlag(0x100);
    remap.PushMetaFlag(0x4);
    EXPECT_EQ(remap.GetMetaFlags(), 0x104u);
    remap.PopMetaFlag();
    EXPECT_EQ(remap.GetMetaFlags(), 0x100u);
}

TEST(PPtrRemapTransfer, PoppingTheFirstEntryIsReportedAndChangesNothing)
{
    LogCapture log;
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    remap.AddMetaFlag(0x8);
    remap.PopMetaFlag();
    EXPECT_EQ(remap.GetMetaFlags(), 0x8u);
    EXPECT_EQ(remap.GetMetaFlagDepth(), 1u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

TEST(PPtrRemapTransfer, VisitsEveryReferenceInBodyOrderWithItsMetaFlags)
{
    RemapSample sample = MakeSample();
    RecordingMapping mapping;
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    remap.SetIDMapping(&mapping);
    sample.Transfer(remap);

    const std::vector<std::pair<InstanceID, TransferMetaFlags>> expected = {
        {10, 0x41}, {20, 0x10}, {30, 0}, {0, 0}, {40, 0}};
    EXPECT_EQ(mapping.calls, expected);
    EXPECT_EQ(remap.GetMetaFlagDepth(), 1u);
}

TEST(PPtrRemapTransfer, WriteBackReplacesReferencesAndObservingLeavesThemAlone)
{
    for (const bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "observe");
        RemapSample sample = MakeSample();
        RecordingMapping mapping;
        mapping.table = {{10, -100}, {20, -200}, {30, -300}, {0, -400}, {40, 0}};
        PPtrRemapTransfer remap(kNoTransferFlags, writeBack);
        remap.SetIDMapping(&mapping);
        sample.Transfer(remap);

        EXPECT_EQ(mapping.calls.size(), 5u);
        EXPECT_EQ(sample.m_Owner.GetInstanceID(), writeBack ? -100 : 10);
        EXPECT_EQ(sample.m_Part.m_Asset.GetInstanceID(), writeBack ? -200 : 20);
        EXPECT_EQ(sample.m_Parts[0].m_Asset.GetInstanceID(), writeBack ? -300 : 30);
        EXPECT_EQ(sample.m_Parts[1].m_Asset.GetInstanceID(), writeBack ? -400 : 0);
        EXPECT_EQ(sample.m_Last.GetInstanceID(), writeBack ? 0 : 40);
        // Nothing but references changes.
        EXPECT_EQ(sample.m_Count, 7);
        EXPECT_STREQ(sample.m_Label.c_str(), "label");
        ASSERT_EQ(sample.m_Numbers.size(), 1u);
        EXPECT_EQ(sample.m_Numbers[0], 5);
    }
}

TEST(PPtrRemapTransfer, OneVisitorWalksSeveralValuesAndWithoutAMappingReportsOnce)
{
    RemapSample first = MakeSample();
    RemapSample second = MakeSample();
    {
        RecordingMapping mapping;
        PPtrRemapTransfer remap(kNoTransferFlags, true);
        remap.SetIDMapping(&mapping);
        first.Transfer(remap);
        second.Transfer(remap);
        EXPECT_EQ(mapping.calls.size(), 10u);
    }

    LogCapture log;
    PPtrRemapTransfer unmapped(kNoTransferFlags, true);
    first.Transfer(unmapped);
    second.Transfer(unmapped);
    EXPECT_EQ(first.m_Owner.GetInstanceID(), 10);
    EXPECT_EQ(second.m_Last.GetInstanceID(), 40);
    EXPECT_EQ(log.Entries().size(), 1u);
}

class PPtrTest : public ObjectModelTest
{
};

TEST_F(PPtrTest, DereferenceFindsLiveObjectsAndTheClassTestingFormChecksTheClass)
{
    TestAsset* asset = Make<TestAsset>();
    TestBehaviour* behaviour = Make<TestBehaviour>();
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(behaviour, nullptr);

    PPtr<TestAsset> toAsset(asset);
    EXPECT_EQ(toAsset.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(toAsset.Get(), asset);
    EXPECT_EQ(toAsset.GetIfOfType(), asset);
    EXPECT_EQ(PPtr<TestAsset>().Get(), nullptr);

    // A stored reference that names an object of another class.
    PPtr<TestComponent> toComponent(behaviour->GetInstanceID());
    EXPECT_EQ(toComponent.GetIfOfType(), behaviour);
    PPtr<TestComponent> wrongClass(asset->GetInstanceID());
    EXPECT_EQ(wrongClass.GetIfOfType(), nullptr);

    const InstanceID deadID = asset->GetInstanceID();
    DeleteObject(asset);
    EXPECT_EQ(PPtr<TestAsset>(deadID).Get(), nullptr);
    DeleteObject(behaviour);
}

TEST_F(PPtrTest, RemappingACopyPointsItsReferencesAtTheCopies)
{
    TestAsset* original = Make<TestAsset>();
    TestAsset* copy = Make<TestAsset>();
    TestComponent* outside = Make<TestComponent>();
    RemapSample sample;
    sample.m_Part.m_Asset = PPtr<TestAsset>(original);
    sample.m_Owner = PPtr<TestComponent>(outside);

    RecordingMapping mapping;
    mapping.table = {{original->GetInstanceID(), copy->GetInstanceID()}};
    PPtrRemapTransfer remap(kTransferCopyThroughMemory, true);
    remap.SetIDMapping(&mapping);
    sample.Transfer(remap);

    EXPECT_EQ(sample.m_Part.m_Asset.Get(), copy);
    EXPECT_EQ(sample.m_Owner.Get(), outside);
    DeleteObject(original);
    DeleteObject(copy);
    DeleteObject(outside);
}

TEST_F(PPtrTest, StreamFormIsTheInstanceIDThenAZeroPathIDInMemoryCopies)
{
    RemapPart part;
    part.m_Weight = 1.0f;
    part.m_Asset.SetInstanceID(-12);
    const TestBytes bytes = WriteToBytes(part);
    const TestBytes expected = {0x00, 0x00, 0x80, 0x3F, 0xF4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    TestBytes withPath = bytes;
    withPath[8] = 0x55; // a path ID in memory copies is read and ignored
    RemapPart read;
    const TestReadResult result = ReadFromBytes(read, withPath);
    EXPECT_EQ(result.consumed, 16u);
    EXPECT_EQ(read.m_Asset.GetInstanceID(), -12);
}

TEST_F(PPtrTest, FileFormWithoutAPersistentManagerIsTheNullReference)
{
    RemapPart part;
    part.m_Asset.SetInstanceID(1234);
    const TestBytes bytes = WriteToBytes(part, 16, kTransferReadWriteFromSerializedFile);
    ASSERT_EQ(bytes.size(), 16u);
    for (size_t i = 4; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    // A stored reference {1, 5} read with the file flag goes through the converter.
    class FixedConverter : public FileReferenceConverter
    {
    public:
        void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out) override
        {
            out = static_cast<InstanceID>(reference.m_FileID * 1000 + reference.m_PathID);
        }
        void InstanceIDToFileReference(InstanceID id, FileReference& out) override { out = {2, id}; }
    } converter;
    SetFileReferenceConverter(&converter);
    const TestBytes written = WriteToBytes(part, 16, kTransferReadWriteFromSerializedFile);
    const TestBytes expected = {0, 0, 0, 0, 2, 0, 0, 0, 0xD2, 0x04, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(written, expected);

    TestBytes stored = {0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    TestCacheSource source(stored, 16);
    StreamReadTransfer reader;
    reader.SetupRead(kTransferReadWriteFromSerializedFile, kMemTempAlloc);
    reader.Bind(source.Cacher(), 0, stored.size());
    RemapPart read;
    read.Transfer(reader);
    reader.EndRead();
    EXPECT_EQ(read.m_Asset.GetInstanceID(), 1005);
    // A path ID of 0 is the null reference whatever the file.
    stored[8] = 0;
    TestCacheSource nullSource(stored, 16);
    StreamReadTransfer nullReader;
    nullReader.SetupRead(kTransferReadWriteFromSerializedFile, kMemTempAlloc);
    nullReader.Bind(nullSource.Cacher(), 0, stored.size());
    read.Transfer(nullReader);
    nullReader.EndRead();
    EXPECT_EQ(read.m_Asset.GetInstanceID(), 0);
    SetFileReferenceConverter(nullptr);
}

TEST_F(PPtrTest, TypeTreeNamesTheClassAndMarksBothFields)
{
    RemapPart part;
    TypeTree tree;
    ASSERT_TRUE(BuildTypeTree(part, tree));
    const TypeTreeIterator asset = tree.Root().FindChildByPath("m_Asset");
    ASSERT_FALSE(asset.IsNull());
    EXPECT_STREQ(asset.Type(), "PPtr<TestAsset>");
    EXPECT_EQ(asset.GetNode().m_ByteSize, 12);
    const TypeTreeIterator fileID = asset.FirstChild();
    ASSERT_FALSE(fileID.IsNull());
    EXPECT_STREQ(fileID.Name(), "m_FileID");
    EXPECT_STREQ(fileID.Type(), "int");
    EXPECT_EQ(fileID.GetNode().m_MetaFlag, 0x1u);
    const TypeTreeIterator pathID = fileID.Next();
    ASSERT_FALSE(pathID.IsNull());
    EXPECT_STREQ(pathID.Name(), "m_PathID");
    EXPECT_STREQ(pathID.Type(), "SInt64");
    EXPECT_EQ(pathID.GetNode().m_MetaFlag, 0x1u);
    EXPECT_TRUE(pathID.Next().IsNull());
}
