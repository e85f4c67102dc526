// The reader over archives it did not build itself: the archive writer's output in both layouts,
// and legacy "MoxelWeb" streams made by liblzma; and node streams over a reader.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveNodeStream.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Archive/Tests/ArchiveReaderTestArchives.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace archivetest;

namespace
{
struct ReaderRef
{
    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    ~ReaderRef() { reader->Release(); }
};

std::string ReadNode(ArchiveStorageReader& reader, const char* path)
{
    const ArchiveNode* node = reader.FindNode(path);
    if (node == nullptr)
        return "<missing>";
    std::string out(node->size, '\0');
    std::uint64_t read = 0;
    if (node->size != 0 && (!reader.Read(node->offset, node->size, out.data(), &read) || read != node->size))
        return "<short>";
    return out;
}
} // namespace

class ArchiveReaderInteropTest : public ArchiveFixture
{
};

TEST_F(ArchiveReaderInteropTest, WriterArchivesReadBackInBothLayouts)
{
    const std::string first = MakePayload(5000, 1);
    const std::string second = MakePayload(70000, 2);
    const std::string streamed = MakePayload(3000, 3);
    for (bool temporaryFile : {true, false})
    {
        SCOPED_TRACE(temporaryFile);
        const std::string path = temporaryFile ? "/data/with-temp.archive" : "/data/direct.archive";
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), temporaryFile));
        // Chunks of 4096 bytes: the nodes cross chunk borders.
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLZ4, 5, 4096));
        ASSERT_TRUE(writer.AddNodeWithData("a/first.bin", 0, first.data(), first.size()));
        ASSERT_TRUE(writer.AddNodeWithData("a/second.bin", 0, second.data(), second.size()));
        ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 5));
        ASSERT_TRUE(writer.AddNodeWithData("streamed.bin", 0, streamed.data(), streamed.size()));
        ASSERT_TRUE(writer.AddNodeWithData("empty", 0, nullptr, 0));
        ASSERT_TRUE(writer.Finish(nullptr));

        ReaderRef ref;
        ArchiveStorageReader& reader = *ref.reader;
        ASSERT_EQ(reader.ReadHeaderFromPath(path.c_str(), 0), 0);
        EXPECT_GT(reader.GetBlocksInfo().blocks.size(), 10u);
        EXPECT_EQ(reader.GetDirectory().size(), 4u);
        EXPECT_TRUE(ReadNode(reader, "a/first.bin") == first);
        EXPECT_TRUE(ReadNode(reader, "a/second.bin") == second);
        EXPECT_TRUE(ReadNode(reader, "streamed.bin") == streamed);
        EXPECT_EQ(ReadNode(reader, "empty"), "");
        reader.Close();
    }
}

TEST_F(ArchiveReaderInteropTest, LegacyWebArchiveSkipsTheSizeFieldAndCollectsItsDirectory)
{
    // The uncompressed data: the legacy directory (count, then path, offset and size per node)
    // followed by the nodes' bytes.
    const std::string one = MakePayload(3000, 4);
    const std::string two = MakePayload(90000, 5);
    ArchiveBytes directory;
    const std::uint32_t directorySize = 4 + (4 + 8) + (6 + 8);
    directory.U32(2).Str("one").U32(directorySize).U32(static_cast<std::uint32_t>(one.size()));
    directory.Str("d/two")
        .U32(directorySize + static_cast<std::uint32_t>(one.size()))
        .U32(static_cast<std::uint32_t>(two.size()));
    ASSERT_EQ(directory.Size(), directorySize);
    const std::string data = directory.Bytes() + one + two;
    const std::string stream = CompressLZMAAlone(data);
    ASSERT_GT(stream.size(), 13u);

    ArchiveBytes header;
    header.Str("MoxelWeb").U32(3).Str("fake").Str("5.x.x").Zeros(4);
    const std::uint32_t headerSize = static_cast<std::uint32_t>(header.Size()) + 4 + 4 + 4 + 8 + 4 + 4;
    header.U32(headerSize).U32(1).U32(1);
    header.U32(static_cast<std::uint32_t>(stream.size())).U32(static_cast<std::uint32_t>(data.size()));
    header.U32(headerSize + static_cast<std::uint32_t>(stream.size())).Zeros(4);
    ASSERT_EQ(header.Size(), headerSize);
    Put("/data/web.archive", header.Bytes() + stream);

    ReaderRef ref;
    ArchiveStorageReader& reader = *ref.reader;
    ASSERT_EQ(reader.ReadHeaderFromPath("/data/web.archive", 0), 0);
    EXPECT_FALSE(reader.IsDirectoryRead());
    ASSERT_EQ(reader.GetBlocksInfo().blocks.size(), 1u);
    // The stored size field is not part of the LZMA data.
    EXPECT_EQ(reader.GetBlocksInfo().blocks[0].compressedSize, stream.size() - 8);

    // The directory comes with the first bytes read, in two pieces here.
    std::string out(data.size(), '\0');
    std::uint64_t read = 0;
    ASSERT_TRUE(reader.Read(0, 10, out.data(), &read));
    EXPECT_FALSE(reader.IsDirectoryRead());
    ASSERT_TRUE(reader.Read(10, data.size() - 10, out.data() + 10, &read));
    EXPECT_EQ(read, data.size() - 10);
    EXPECT_TRUE(out == data);
    ASSERT_TRUE(reader.IsDirectoryRead());
    EXPECT_TRUE(ReadNode(reader, "one") == one);
    EXPECT_TRUE(ReadNode(reader, "d/two") == two);
    reader.Close();
}

TEST_F(ArchiveReaderInteropTest, NodeStreamReadsWithinItsNode)
{
    TestArchive archive;
    archive.blocks.push_back({MakePayload(300, 6), kCompressionLZ4, false, ""});
    archive.nodes.push_back({100, 100, "node"});
    archive.nodes.push_back({0, 0, "empty"});
    Put("/data/nodes.archive", archive.Build());
    const std::string stream = archive.Stream();

    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    ASSERT_EQ(reader->ReadHeaderFromPath("/data/nodes.archive", 0), 0);
    reader->Close();
    {
        ArchiveNodeStream node(reader, reader->FindNode("node"));
        ASSERT_TRUE(node.IsOpen());
        EXPECT_EQ(reader->GetOpenCount(), 1);
        EXPECT_EQ(reader->GetRefCount(), 2);
        EXPECT_EQ(node.GetLength(), 100u);

        std::string out(200, '\0');
        std::uint64_t read = 0;
        ASSERT_TRUE(node.ReadAt(90, 50, out.data(), &read));
        EXPECT_EQ(read, 10u);
        EXPECT_EQ(out.substr(0, 10), stream.substr(190, 10));
        EXPECT_EQ(node.Tell(), 100u);
        EXPECT_TRUE(node.ReadAt(100, 5, out.data(), &read));
        EXPECT_EQ(read, 0u);
        EXPECT_FALSE(node.ReadAt(101, 5, out.data(), &read));
        EXPECT_EQ(read, 0u);
        EXPECT_FALSE(node.Write(1, "x", &read));
        EXPECT_FALSE(node.SetLength(10));

        struct SeekCase
        {
            std::int64_t offset;
            FileOrigin origin;
            bool ok;
            std::uint64_t position;
        };
        const SeekCase seeks[] = {
            {10, kFileBegin, true, 10},        {5, kFileCurrent, true, 15},   {-20, kFileCurrent, false, 15},
            {1, kFileEnd, true, 99},           {0, kFileEnd, true, 100},      {101, kFileEnd, false, 100},
            {100, kFileBegin, true, 100},      {101, kFileBegin, false, 100}, {-1, kFileBegin, false, 100},
            {INT64_MIN, kFileEnd, false, 100},
        };
        for (const SeekCase& s : seeks)
        {
            SCOPED_TRACE(s.offset);
            EXPECT_EQ(node.Seek(s.offset, s.origin), s.ok);
            EXPECT_EQ(node.Tell(), s.position);
        }
        ASSERT_TRUE(node.Seek(40, kFileBegin));
        ASSERT_TRUE(node.Read(20, out.data(), &read));
        EXPECT_EQ(out.substr(0, 20), stream.substr(140, 20));
        EXPECT_EQ(node.Tell(), 60u);

        ArchiveNodeStream empty(reader, reader->FindNode("empty"));
        EXPECT_TRUE(empty.Read(10, out.data(), &read));
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(reader->GetOpenCount(), 2);
        EXPECT_TRUE(empty.Close());
        EXPECT_TRUE(empty.Close());
        EXPECT_FALSE(empty.IsOpen());
        EXPECT_EQ(reader->GetOpenCount(), 1);
    }
    EXPECT_EQ(reader->GetOpenCount(), 0);
    EXPECT_EQ(reader->GetRefCount(), 1);

    // The archive file is gone: the stream cannot open and gives its reference back.
    m_Local->files.erase("/data/nodes.archive");
    {
        LogCapture log;
        ArchiveNodeStream node(reader, reader->FindNode("node"));
        EXPECT_FALSE(node.IsOpen());
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_EQ(reader->GetOpenCount(), 0);
    EXPECT_EQ(reader->GetRefCount(), 1);
    reader->Release();
}
