#pragma once
// Test fixture: the process-wide file system over a recording local handler and a real memory
// file system for "mem:/" paths, acquired (mounted) for the test; helpers to write and read whole
// memory files through FileAccessor.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/Tests/RecordingFileSystemHandler.h"

class MemoryFileSystemFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HasFileSystem());
        m_Memory = MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/");
        m_FileSystem = CreateFileSystem(MOXEL_NEW(RecordingLocalHandler, kMemFile), m_Memory);
        ASSERT_NE(m_FileSystem, nullptr);
        ASSERT_EQ(m_FileSystem->AcquireMemoryFileSystem(), m_Memory);
    }

    void TearDown() override
    {
        if (m_FileSystem == nullptr)
            return;
        m_FileSystem->ReleaseMemoryFileSystem();
        DestroyFileSystem();
    }

    static bool WriteFile(const char* path, const std::string& text, FilePermission mode = kFileWrite)
    {
        FileAccessor accessor;
        if (!accessor.OpenPath(path, mode, 0))
            return false;
        std::uint64_t written = 0;
        return accessor.Write(text.size(), text.data(), &written) && written == text.size() &&
               accessor.Close();
    }

    // The whole file, or "<closed>" when it cannot be opened for reading.
    static std::string ReadFile(const char* path)
    {
        FileAccessor accessor;
        if (!accessor.OpenPath(path, kFileRead, 0))
            return "<closed>";
        std::string text(accessor.GetFileLength(), '\0');
        std::uint64_t count = 0;
        if (!accessor.Read(text.size(), text.data(), &count))
            return "<failed>";
        text.resize(count);
        return text;
    }

    static std::vector<std::string> List(const char* path, bool recursive, std::uint32_t filter = 0)
    {
        dynamic_array<DirectoryEntry> out;
        FileEntry entry(path);
        std::vector<std::string> paths;
        if (!entry.owner->Enumerate(entry, out, recursive, nullptr, filter))
            paths.push_back("<failed>");
        for (const DirectoryEntry& item : out)
            paths.push_back(std::string(item.path) + (item.isDirectory ? "/" : ""));
        return paths;
    }

    static bool Exists(const char* path) { return FileEntry(path).Exists(); }

    FileSystem* m_FileSystem = nullptr;
    MemoryFileSystem* m_Memory = nullptr;
};
