#pragma once
// Test helper: a fixture with the object model (with the serialized test asset and any classes a
// test adds), the local file system with its current folder in a scratch folder, the asynchronous
// reader and the process-wide persistent object manager; and small writers of files there.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tests/Support/ScratchFolder.h"

namespace serializedtest
{
inline core::string Str(const std::string& text)
{
    return core::string(text.c_str());
}

inline FileDescription FileWithExternals(const std::vector<std::string>& paths)
{
    FileDescription file = AssetFile(17, false);
    for (const std::string& path : paths)
    {
        ExternalRecord external;
        external.path = path;
        file.externals.push_back(external);
    }
    return file;
}

class PersistentManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        SerializedTestAsset::RegisterClass();
        RegisterTestClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        ASSERT_TRUE(m_Folder.IsValid());
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
        FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
        CreateAsyncReadManager();
        CreatePersistentObjectManager();
        m_Manager = GetPersistentObjectManager();
        ASSERT_NE(m_Manager, nullptr);
    }

    void TearDown() override
    {
        DestroyPersistentObjectManager();
        DestroyAsyncReadManager();
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    virtual void RegisterTestClasses() {}

    void WriteBytes(const std::string& relative, const Bytes& bytes)
    {
        FILE* out = std::fopen((m_Folder / relative).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    void WriteFile(const std::string& relative, const FileDescription& file = AssetFile(17, false))
    {
        WriteBytes(relative, WriteSerializedFile(file));
    }
    int Index(const std::string& path, bool create = true)
    {
        return m_Manager->PathNameToIndex(Str(path), create);
    }

    ScratchFolder m_Folder;
    PersistentObjectManager* m_Manager = nullptr;
};
} // namespace serializedtest
