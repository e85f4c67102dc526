#pragma once
// Test fixture for the archive handlers: the process-wide file system over a real local handler
// and a scratch folder, with a helper that writes "MoxelFS" archives of given nodes there through
// the archive writer (LZ4 chunks of 64 bytes, so reads of larger nodes cross blocks).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/PlayerLocalFileSystem.h"
#include "Tests/Support/ScratchFolder.h"

struct TestArchiveNode
{
    std::string path;
    std::string contents;
    std::uint32_t flags = 0; // kArchiveNodeDirectory for folders
};

// Bytes that differ at every offset, so a read from the wrong place shows.
inline std::string PatternBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return bytes;
}

class MountedArchiveFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HasFileSystem());
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(PlayerLocalFileSystem, kMemFile), nullptr), nullptr);
        ASSERT_TRUE(m_Folder.IsValid());
    }

    void TearDown() override
    {
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
    }

    // Writes an archive of the nodes at the scratch folder's relative path; returns its path.
    std::string WriteArchive(const std::string& relative, const std::vector<TestArchiveNode>& nodes)
    {
        const std::string path = m_Folder / relative;
        ArchiveStorageWriter writer;
        bool ok = writer.Create(path.c_str(), false) && writer.BeginChunkedBlock(kCompressionLZ4, 5, 64);
        for (const TestArchiveNode& node : nodes)
            ok = ok && writer.AddNodeWithData(node.path.c_str(), node.flags, node.contents.data(),
                                              node.contents.size());
        ok = ok && writer.Finish(nullptr);
        EXPECT_TRUE(ok) << path;
        return path;
    }

    // A reader opened on an archive, as asset-bundle loading makes them (file closed again).
    ArchiveStorageReader* OpenReader(const std::string& path, const char* nodePrefix)
    {
        ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
        if (reader->ReadHeaderFromPath(path.c_str(), 0) != 0)
        {
            reader->Release();
            ADD_FAILURE() << "cannot read " << path;
            return nullptr;
        }
        reader->SetNodePrefix(nodePrefix);
        reader->Close();
        return reader;
    }

    // The whole file read through the file system; "<unreadable>" when it cannot be opened.
    static std::string ReadAll(const std::string& path)
    {
        FileAccessor file;
        if (!file.OpenPath(path.c_str(), kFileRead, 0))
            return "<unreadable>";
        std::string bytes(static_cast<size_t>(file.GetFileLength()), '\0');
        std::uint64_t read = 0;
        if (!bytes.empty() && (!file.Read(bytes.size(), bytes.data(), &read) || read != bytes.size()))
            return "<short read>";
        return bytes;
    }

    ScratchFolder m_Folder;
};
