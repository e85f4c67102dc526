#pragma once
// Test fixture: the process-wide file system over a recording local handler and a recording
// "mem:/" handler standing in for the in-memory file system, destroyed after each test together
// with the current directory and the application folder it may have set.

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Tests/RecordingFileSystemHandler.h"

class FileSystemFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HasFileSystem());
        m_Local = MOXEL_NEW(RecordingLocalHandler, kMemFile, &m_LocalDestroyed);
        m_Memory = MOXEL_NEW(RecordingHandler, kMemFile, "mem:/", &m_MemoryDestroyed);
        m_FileSystem = CreateFileSystem(m_Local, m_Memory);
        ASSERT_NE(m_FileSystem, nullptr);
    }

    void TearDown() override
    {
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        FileSystem::SetApplicationFolder("");
    }

    FileSystem* m_FileSystem = nullptr;
    RecordingLocalHandler* m_Local = nullptr;
    RecordingHandler* m_Memory = nullptr;
    bool m_LocalDestroyed = false;
    bool m_MemoryDestroyed = false;
};
