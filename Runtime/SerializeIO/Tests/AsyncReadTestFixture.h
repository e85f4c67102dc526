#pragma once
// Test fixture: the process-wide file system over the local disk with a gated in-memory handler
// for "gate:/" paths, a temporary folder for disk files, and the process-wide asynchronous read
// manager; everything goes away after each test.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/SerializeIO/Tests/GatedFileHandler.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Local/Tests/TemporaryFolder.h"

class AsyncReadFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HasFileSystem());
        ASSERT_TRUE(m_Folder.IsValid());
        m_Gate = MOXEL_NEW(GatedFileHandler, kMemFile, "gate:/");
        FileSystem* fileSystem = CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), m_Gate);
        ASSERT_NE(fileSystem, nullptr);
        // The file system owns the gated handler; acquiring it mounts it for "gate:/" paths.
        fileSystem->AcquireMemoryFileSystem();
        CreateAsyncReadManager();
        ASSERT_NE(GetAsyncReadManager(), nullptr);
    }

    void TearDown() override
    {
        DestroyAsyncReadManager();
        if (FileSystem* fileSystem = GetFileSystem())
            fileSystem->ReleaseMemoryFileSystem();
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        FileSystem::SetApplicationFolder("");
    }

    // Writes a disk file in the temporary folder and returns its path.
    std::string WriteDiskFile(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_Folder / name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file == nullptr)
            return path;
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        return path;
    }

    // Bytes 0, 1, 2 ... 255, 0, 1 ... of the given length.
    static std::string CountingBytes(size_t length)
    {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(i & 0xff);
        return bytes;
    }

    static void Prepare(AsyncReadCommand& command, const std::string& path, void* buffer, std::uint64_t size,
                        std::uint64_t offset)
    {
        command.fileName = path.c_str();
        command.buffer = buffer;
        command.size = size;
        command.offset = offset;
        command.cancelled = 0;
    }

    GatedFileHandler* m_Gate = nullptr;
    TemporaryFolder m_Folder;
};
