#include <gtest/gtest.h>

#include <lz4.h>
#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Archive/Tests/ArchiveTestBytes.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
std::string Text(size_t size)
{
    const testtools::Bytes bytes = testtools::RepetitiveText(size);
    return std::string(bytes.begin(), bytes.end());
}

std::string Noise(size_t size, unsigned seed)
{
    const testtools::Bytes bytes = testtools::NoiseBytes(size, seed);
    return std::string(bytes.begin(), bytes.end());
}

// The core CRC-32 is checked against zlib in its own tests.
std::uint32_t CRC32Of(const std::string& bytes)
{
    return CRC32Finish(CRC32Feed(CRC32Begin(), bytes.data(), bytes.size()));
}

// An archive file taken apart with the section readers, its data region decoded block by block
// with liblz4 (stored blocks copied).
struct ParsedArchive
{
    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    ArchiveDirectory directory;
    std::uint64_t infoPosition = 0;
    std::string data; // the uncompressed stream
};

void ParseArchive(const std::string& path, ParsedArchive& out)
{
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileRead, 0));
    ASSERT_EQ(ReadArchiveSignature(file, out.header), 0);
    ASSERT_EQ(ReadArchiveHeader(file, out.header), 0);
    EXPECT_EQ(file.GetFileLength(), out.header.size);
    out.infoPosition = GetArchiveBlocksInfoPosition(out.header);
    ASSERT_TRUE(file.Seek(static_cast<std::int64_t>(out.infoPosition), kFileBegin));
    ASSERT_EQ(ReadArchiveBlocksInfo(file, out.info), 0);
    ASSERT_EQ(ReadArchiveDirectory(file, out.header, out.directory), 0);
    EXPECT_EQ(file.Tell(), out.infoPosition + out.header.uncompressedBlocksInfoSize);

    std::uint64_t position = GetArchiveDataPosition(out.header);
    for (const StorageBlock& block : out.info.blocks)
    {
        std::string stored(block.compressedSize, '\0');
        std::uint64_t read = 0;
        ASSERT_TRUE(file.ReadAt(position, stored.size(), stored.data(), &read));
        ASSERT_EQ(read, stored.size());
        position += stored.size();
        const int type = block.flags & kStorageBlockCompressionMask;
        if (type == kCompressionNone)
        {
            ASSERT_EQ(block.compressedSize, block.uncompressedSize);
            out.data += stored;
            continue;
        }
        ASSERT_EQ(type, kCompressionLZ4);
        std::string decoded(block.uncompressedSize, '\0');
        ASSERT_EQ(LZ4_decompress_safe(stored.data(), decoded.data(), static_cast<int>(stored.size()),
                                      static_cast<int>(decoded.size())),
                  static_cast<int>(decoded.size()));
        out.data += decoded;
    }
}

class ArchiveStorageWriterTest : public ArchiveFixture
{
};

TEST_F(ArchiveStorageWriterTest, ChunkedAndStreamedBlocksParseBackInBothLayouts)
{
    const std::string a = Text(2500);     // 2.5 chunks of 1000: three LZ4 blocks, the last half a chunk
    const std::string b = Noise(700, 1);  // does not shrink: stored with type 0
    const std::string c = Text(3000);     // one streamed block, given in two pieces
    const std::string d = Noise(5000, 2); // stored chunks of 4096 and 904
    const std::string all = a + b + c + d;
    for (bool useTemporaryFile : {true, false})
    {
        SCOPED_TRACE(useTemporaryFile);
        LogCapture capture;
        {
            ArchiveStorageWriter writer;
            ASSERT_TRUE(writer.Create("/out.bundle", useTemporaryFile));
            ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLZ4, 9, 1000));
            ASSERT_TRUE(writer.AddNodeWithData("a.assets", kArchiveNodeSerializedFile, a.data(), a.size()));
            ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLZ4, 9, 1000));
            ASSERT_TRUE(writer.AddNodeWithData("b.resS", 0, b.data(), b.size()));
            ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 0));
            ASSERT_TRUE(writer.AddNodeAtEnd("sub/c", 0, c.size()));
            ASSERT_TRUE(writer.AddData(c.data(), 1234));
            ASSERT_TRUE(writer.AddData(c.data() + 1234, c.size() - 1234));
            ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 0, 4096));
            ASSERT_TRUE(writer.AddNodeWithData("d", 0x80, d.data(), d.size()));
            ASSERT_TRUE(writer.AddNodeAtEnd("sub", kArchiveNodeDirectory, 0));
            std::uint32_t crc = 12345;
            ASSERT_TRUE(writer.Finish(&crc));
            EXPECT_EQ(crc, useTemporaryFile ? CRC32Of(all) : 0u);
        }
        EXPECT_TRUE(capture.Entries().empty());
        EXPECT_EQ(m_Local->files.count("/out.bundle.tmp"), 0u);

        ParsedArchive parsed;
        ParseArchive("/out.bundle", parsed);
        const ArchiveStorageHeader& header = parsed.header;
        EXPECT_EQ(header.signature, "MoxelFS");
        EXPECT_EQ(header.version, 6u);
        EXPECT_EQ(header.flags, useTemporaryFile ? 0x40u : 0xC0u);
        EXPECT_EQ(header.compressedBlocksInfoSize, header.uncompressedBlocksInfoSize);
        const std::uint64_t h = GetArchiveHeaderSize(header);
        // Temporary layout: header, block info, data. Direct: header, data, block info.
        std::uint64_t stored = 0;
        for (const StorageBlock& block : parsed.info.blocks)
            stored += block.compressedSize;
        EXPECT_EQ(parsed.infoPosition, useTemporaryFile ? h : h + stored);
        EXPECT_EQ(header.size, h + header.compressedBlocksInfoSize + stored);
        EXPECT_EQ(header.size, Get("/out.bundle").size());

        struct ExpectedBlock
        {
            std::uint32_t uncompressedSize;
            std::uint16_t flags;
        };
        const ExpectedBlock expected[] = {{1000, 2},    {1000, 2}, {500, 2}, {700, 0},
                                          {3000, 0x40}, {4096, 0}, {904, 0}};
        ASSERT_EQ(parsed.info.blocks.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i)
        {
            EXPECT_EQ(parsed.info.blocks[i].uncompressedSize, expected[i].uncompressedSize) << i;
            EXPECT_EQ(parsed.info.blocks[i].flags, expected[i].flags) << i;
        }
        EXPECT_LT(parsed.info.blocks[0].compressedSize, 1000u);
        EXPECT_EQ(parsed.info.hash, Hash128());

        const std::pair<const char*, std::uint32_t> nodes[] = {
            {"a.assets", 4}, {"b.resS", 0}, {"sub/c", 0}, {"d", 0x80}, {"sub", 1}};
        ASSERT_EQ(parsed.directory.size(), std::size(nodes));
        std::uint64_t offset = 0;
        const size_t sizes[] = {a.size(), b.size(), c.size(), d.size(), 0};
        for (size_t i = 0; i < std::size(nodes); ++i)
        {
            EXPECT_EQ(parsed.directory[i].path, nodes[i].first);
            EXPECT_EQ(parsed.directory[i].flags, nodes[i].second);
            EXPECT_EQ(parsed.directory[i].offset, offset);
            EXPECT_EQ(parsed.directory[i].size, sizes[i]);
            offset += sizes[i];
        }
        EXPECT_EQ(parsed.data, all);
    }
}

TEST_F(ArchiveStorageWriterTest, EmptyArchiveHasTheSmallestBlockInfo)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create("/empty.bundle", true));
    ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 0));
    std::uint32_t crc = 1;
    ASSERT_TRUE(writer.Finish(&crc));
    EXPECT_EQ(crc, 0u); // the CRC-32 of no bytes
    ParsedArchive parsed;
    ParseArchive("/empty.bundle", parsed);
    EXPECT_EQ(parsed.header.uncompressedBlocksInfoSize, 24u);
    EXPECT_TRUE(parsed.info.blocks.empty());
    EXPECT_TRUE(parsed.directory.empty());
    EXPECT_EQ(parsed.header.size, GetArchiveHeaderSize(parsed.header) + 24u);
}

TEST_F(ArchiveStorageWriterTest, CallsOutOfOrderAndUnavailableCodecsAreReported)
{
    struct Case
    {
        const char* name;
        bool (*call)(ArchiveStorageWriter&);
        const char* message;
    };
    const Case cases[] = {
        {"AddData before BeginBlock", [](ArchiveStorageWriter& w) { return w.AddData("abc", 3); },
         "BeginBlock must be called before adding any data to the archive '/e.bundle'!"},
        {"AddFile before BeginBlock", [](ArchiveStorageWriter& w) { return w.AddFile("/src", "n", 0); },
         "BeginBlock must be called before adding any data to the archive '/e.bundle'!"},
        {"Finish before BeginBlock", [](ArchiveStorageWriter& w) { return w.Finish(nullptr); },
         "BeginBlock must be called before adding any data to the archive '/e.bundle'!"},
        {"FlushBlock before BeginBlock", [](ArchiveStorageWriter& w) { return w.FlushBlock(true); },
         "BeginBlock must be called before adding any data to the archive '/e.bundle'!"},
        {"streamed LZ4", [](ArchiveStorageWriter& w) { return w.BeginStreamedBlock(kCompressionLZ4, 5); },
         "Streamed blocks cannot be compressed with this format (2) in the archive '/e.bundle'"},
        {"chunked LZMA",
         [](ArchiveStorageWriter& w) { return w.BeginChunkedBlock(kCompressionLZMA, 5, 100); },
         "Compressing this format (1) is not supported on this platform."},
        {"chunked LZ4HC",
         [](ArchiveStorageWriter& w) { return w.BeginChunkedBlock(kCompressionLZ4HC, 5, 100); },
         "Compressing this format (3) is not supported on this platform."},
        {"chunk size 0", [](ArchiveStorageWriter& w) { return w.BeginChunkedBlock(kCompressionNone, 0, 0); },
         "Chunked blocks need a chunk size of at least 1 byte in the archive '/e.bundle'"},
    };
    for (const Case& c : cases)
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Create("/e.bundle", true));
        LogCapture capture;
        EXPECT_FALSE(c.call(writer)) << c.name;
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].mode, kLogModeError);
        EXPECT_TRUE(writer.GetBlocksInfo().blocks.empty());
    }
}

TEST_F(ArchiveStorageWriterTest, NodesMustBeUniqueValidAndApart)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create("/n.bundle", false));
    ASSERT_TRUE(writer.AddNode("a", 0, 0, 10));
    ASSERT_TRUE(writer.AddNode("b", 0, 10, 10));
    struct Case
    {
        const char* path;
        std::uint64_t offset, size;
        const char* message;
    };
    const Case cases[] = {
        {"c", 5, 10, "Node 'c' overlaps with existing node 'a' in the archive"},
        {"c", 15, 1, "Node 'c' overlaps with existing node 'b' in the archive"},
        {"a", 100, 1, "Node 'a' already exists in the archive"},
        {"../up", 100, 1, "Node path '../up' is not valid in the archive '/n.bundle'"},
        {"/abs", 100, 1, "Node path '/abs' is not valid in the archive '/n.bundle'"},
        {"", 100, 1, "Node path '' is not valid in the archive '/n.bundle'"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_FALSE(writer.AddNode(c.path, 0, c.offset, c.size)) << c.message;
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, c.message);
    }
    // A refused node leaves no trace: its path can be added once its range is free.
    EXPECT_TRUE(writer.AddNode("c", 0, 20, 10));
    EXPECT_TRUE(writer.AddNode("empty", 0, 30, 0)); // touching the end of "c" is not overlapping
    ASSERT_EQ(writer.GetDirectory().size(), 4u);
    EXPECT_EQ(writer.GetDirectory()[2].path, "c");
    EXPECT_EQ(writer.GetDirectory()[2].offset, 20u);
}

// The writer over the real disk, for files and folders as sources.
class ArchiveStorageWriterOnDisk : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Scratch.IsValid());
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
    }
    void TearDown() override { DestroyFileSystem(); }

    ScratchFolder m_Scratch;
};

TEST_F(ArchiveStorageWriterOnDisk, FilesAndFoldersBecomeNodes)
{
    const std::string big = Text(300000); // several read pieces, one streamed block
    const std::string small = Noise(1500, 3);
    ASSERT_TRUE(m_Scratch.MakeFile("big.assets", big));
    ASSERT_TRUE(m_Scratch.MakeFile("small.bin", small));
    ASSERT_TRUE(m_Scratch.MakeDirectory("folder"));
    const std::string archive = m_Scratch / "disk.bundle";
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Create(archive.c_str(), true));
        ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 0));
        ASSERT_TRUE(writer.AddFile((m_Scratch / "big.assets").c_str(), "big.assets", 4));
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLZ4, 5, 1024));
        ASSERT_TRUE(writer.AddFile((m_Scratch / "small.bin").c_str(), "small.bin", 0));
        ASSERT_TRUE(writer.AddFile((m_Scratch / "folder").c_str(), "folder", 0));
        LogCapture capture;
        EXPECT_FALSE(writer.AddFile((m_Scratch / "missing").c_str(), "missing", 0));
        std::uint32_t crc = 0;
        ASSERT_TRUE(writer.Finish(&crc));
        const std::string all = big + small;
        EXPECT_EQ(crc, CRC32Of(all));
    }
    EXPECT_NE(access(archive.c_str(), F_OK), -1);
    EXPECT_EQ(access((archive + ".tmp").c_str(), F_OK), -1);

    ParsedArchive parsed;
    ParseArchive(archive, parsed);
    ASSERT_EQ(parsed.info.blocks.size(), 3u);
    EXPECT_EQ(parsed.info.blocks[0].uncompressedSize, big.size());
    EXPECT_EQ(parsed.info.blocks[0].flags, 0x40);
    EXPECT_EQ(parsed.info.blocks[1].uncompressedSize, 1024u);
    EXPECT_EQ(parsed.info.blocks[2].uncompressedSize, 1500u - 1024u);
    ASSERT_EQ(parsed.directory.size(), 4u);
    EXPECT_EQ(parsed.directory[2].path, "folder");
    EXPECT_EQ(parsed.directory[2].flags, kArchiveNodeDirectory);
    EXPECT_EQ(parsed.directory[2].size, 0u);
    // The missing source was registered before its open failed, with nothing behind it.
    EXPECT_EQ(parsed.directory[3].path, "missing");
    EXPECT_EQ(parsed.directory[3].size, 0u);
    EXPECT_EQ(parsed.data, big + small);
}

TEST_F(ArchiveStorageWriterOnDisk, UnwritablePathsAreReported)
{
    const std::string path = m_Scratch / "no/such/folder/x.bundle";
    for (bool useTemporaryFile : {true, false})
    {
        LogCapture capture;
        ArchiveStorageWriter writer;
        EXPECT_FALSE(writer.Create(path.c_str(), useTemporaryFile));
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "Unable to open archive file for writing: '" + path +
                                                    (useTemporaryFile ? ".tmp" : "") + "'");
    }
}
} // namespace
