// The writer's files load through the player's own persistent manager: objects come back with
// their contents under the identifiers they were written with, and the header describes the bytes.

#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
using serializedtest::Str;

class SerializedFileWriterTest : public serializedtest::PersistentManagerTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterTextAssetFactory());
        RegisterAllClasses();
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        serializedtest::PersistentManagerTest::TearDown();
        AttachCoreClassFactory(49, nullptr, 0);
    }

    TextAsset* MakeText(const char* name, const char* text, InstanceID id = 0)
    {
        auto* asset = static_cast<TextAsset*>(
            ProduceObject(TypeOf<TextAsset>(), id, kMemBaseObject, kCreateObjectDefault));
        asset->SetName(name);
        asset->SetScript(core::string(text));
        m_Made.push_back(asset);
        return asset;
    }
    void ForgetMade()
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        m_Made.clear();
    }

    std::vector<Object*> m_Made;
};

std::uint32_t BigEndianWord(const dynamic_array<std::uint8_t>& bytes, size_t at)
{
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
           (std::uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}
} // namespace

TEST_F(SerializedFileWriterTest, ObjectsWrittenToAFileLoadBackThroughThePersistentManager)
{
    // Added out of identifier order: the reader's table must come out sorted.
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*MakeText("first", "alpha"), 10202));
    ASSERT_TRUE(writer.AddObject(*MakeText("second", "a longer text that spans several words"), 7));
    const core::string path = Str((m_Folder / "written.assets").c_str());
    ASSERT_TRUE(writer.WriteToFile(path));
    ForgetMade();

    LogCapture log;
    const struct
    {
        std::int64_t localIdentifier;
        const char* name;
        const char* text;
    } expected[] = {{10202, "first", "alpha"}, {7, "second", "a longer text that spans several words"}};
    for (const auto& row : expected)
    {
        Object* object = InstanceIDToObject(
            m_Manager->PathAndLocalIDToInstanceID(Str("written.assets"), row.localIdentifier), false);
        ASSERT_NE(object, nullptr) << row.name;
        ASSERT_TRUE(object->IsDerivedFrom(TypeOf<TextAsset>()));
        auto* asset = static_cast<TextAsset*>(object);
        EXPECT_STREQ(asset->GetName(), row.name);
        EXPECT_EQ(std::string(asset->GetScript().c_str()), row.text);
        m_Made.push_back(object);
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SerializedFileWriterTest, TheHeaderDescribesTheFileAndObjectsLieEightByteAligned)
{
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*MakeText("a", "x"), 1));
    ASSERT_TRUE(writer.AddObject(*MakeText("b", "yy"), 2));
    dynamic_array<std::uint8_t> bytes(kMemSerialization);
    ASSERT_TRUE(writer.WriteToMemory(bytes));

    const std::uint32_t metadataSize = BigEndianWord(bytes, 0);
    const std::uint32_t dataOffset = BigEndianWord(bytes, 12);
    EXPECT_EQ(BigEndianWord(bytes, 4), bytes.size());
    EXPECT_EQ(BigEndianWord(bytes, 8), 17u);
    EXPECT_EQ(dataOffset % 16, 0u);
    EXPECT_GE(dataOffset, 20 + metadataSize);
    EXPECT_EQ(bytes[16], 0); // little-endian
    // Each object is a one-character name and text, each stored as a length and 4 padded bytes.
    EXPECT_EQ(bytes.size() - dataOffset, 16u + 16u);
}

TEST_F(SerializedFileWriterTest, RefusesIdentifierZeroAndDuplicates)
{
    SerializedFileWriter writer;
    TextAsset* asset = MakeText("a", "x");
    LogCapture log;
    EXPECT_FALSE(writer.AddObject(*asset, 0));
    EXPECT_TRUE(writer.AddObject(*asset, 3));
    EXPECT_FALSE(writer.AddObject(*MakeText("b", "y"), 3));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_NE(log.Entries()[1].message.find("Two objects share the local identifier 3"), std::string::npos);
}

TEST_F(SerializedFileWriterTest, AnUnwritablePathIsReported)
{
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*MakeText("a", "x"), 1));
    LogCapture log;
    EXPECT_FALSE(writer.WriteToFile(Str((m_Folder / "no-such-folder/file.assets").c_str())));
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_NE(log.Entries().back().message.find("Could not write the serialized file"), std::string::npos);
}
