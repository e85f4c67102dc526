#pragma once
// Test fixture for the serialized-file reader: brings the object model up with the test asset
// class registered, and opens written files through a VectorCacher.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializedFileTestAsset.h"

namespace serializedtest
{
// A file opened by a test; released when the holder goes.
class OpenedFile
{
public:
    OpenedFile() : m_File(MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization)) {}
    ~OpenedFile() { m_File->Release(); }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int Open(const Bytes& bytes, std::uint32_t options = 0, std::uint32_t startOffset = 0,
             std::int64_t size = -1, const std::string& path = "test.assets",
             std::uint64_t reportedLength = UINT64_MAX)
    {
        CacheReaderBase* cacher = MOXEL_NEW(VectorCacher, kMemSerialization, bytes, path, reportedLength);
        return m_File->OpenWithCacher(cacher, nullptr, options, startOffset, size);
    }

    SerializedFile* operator->() { return m_File; }
    SerializedFile& Get() { return *m_File; }

private:
    SerializedFile* m_File;
};

class SerializedFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        SerializedTestAsset::RegisterClass();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }

    void TearDown() override
    {
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    static SerializedTestAsset* MakeAsset()
    {
        return static_cast<SerializedTestAsset*>(
            ProduceObject(TypeOf<SerializedTestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
};
} // namespace serializedtest
