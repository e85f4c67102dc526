#pragma once
// Test fixture: the process-wide file system over a fresh local handler (LocalFileSystemPosix by
// default) and a temporary folder for the test's files; both go away after each test, with the
// current directory and application folder a test may have set.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Local/Tests/TemporaryFolder.h"

template <class Handler>
class LocalHandlerFixtureOf : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HasFileSystem());
        m_Handler = MOXEL_NEW(Handler, kMemFile);
        ASSERT_NE(CreateFileSystem(m_Handler, nullptr), nullptr);
        ASSERT_TRUE(m_Folder.IsValid());
    }

    void TearDown() override
    {
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        FileSystem::SetApplicationFolder("");
    }

    std::string PathOf(const std::string& name) const { return m_Folder / name; }

    Handler* m_Handler = nullptr;
    TemporaryFolder m_Folder;
};

using LocalHandlerFixture = LocalHandlerFixtureOf<LocalFileSystemPosix>;
