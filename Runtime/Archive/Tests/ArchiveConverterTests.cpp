#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <lz4.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveConverter.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Archive/Tests/ArchiveByteBuilder.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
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

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An LZMA block as archives store it: 5 property bytes and the raw stream, made by xz.
std::string LZMABlock(const std::string& data)
{
    testtools::Bytes block;
    if (!testtools::MakeLZMABlockWithXz(testtools::Bytes(data.begin(), data.end()), block))
        return std::string();
    return std::string(block.begin(), block.end());
}

std::string LZ4Block(const std::string& data)
{
    std::string out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))), '\0');
    const int size = LZ4_compress_default(data.data(), out.data(), static_cast<int>(data.size()),
                                          static_cast<int>(out.size()));
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}

struct SourceBlock
{
    std::uint16_t flags;
    std::string stored;
    std::uint32_t uncompressedSize;
};

struct SourceNode
{
    std::string path;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint32_t flags;
};

// A "MoxelFS" archive laid out by hand: header, uncompressed block info with the directory, data.
std::string FSArchive(const std::vector<SourceBlock>& blocks, const std::vector<SourceNode>& nodes)
{
    ArchiveBytes info;
    info.Zeros(16).U32(static_cast<std::uint32_t>(blocks.size()));
    for (const SourceBlock& block : blocks)
        info.U32(block.uncompressedSize)
            .U32(static_cast<std::uint32_t>(block.stored.size()))
            .U16(block.flags);
    info.U32(static_cast<std::uint32_t>(nodes.size()));
    for (const SourceNode& node : nodes)
        info.U64(node.offset).U64(node.size).U32(node.flags).Str(node.path);
    std::string data;
    for (const SourceBlock& block : blocks)
        data += block.stored;

    const std::string versions[] = {"5.x.x", "2017.4.1f1"};
    const std::uint64_t headerSize = 8 + 4 + versions[0].size() + 1 + versions[1].size() + 1 + 8 + 12;
    ArchiveBytes archive;
    archive.Str("MoxelFS").U32(6).Str(versions[0]).Str(versions[1]);
    archive.U64(headerSize + info.Size() + data.size());
    archive.U32(static_cast<std::uint32_t>(info.Size()))
        .U32(static_cast<std::uint32_t>(info.Size()))
        .U32(0x40);
    return archive.Raw(info.Bytes()).Raw(data).Bytes();
}

// Three nodes over one uncompressed stream of text and noise.
struct SourceContent
{
    std::string data = Text(150000) + Noise(40000, 7) + Text(60000);
    std::vector<SourceNode> nodes = {{"CAB-1/a.assets", 0, 150000, kArchiveNodeSerializedFile},
                                     {"CAB-1/a.resS", 150000, 40000, 0},
                                     {"CAB-1/b", 190000, 60000, 0}};
};

// The download the cache sees most: one streamed LZMA block, followed by a stored and an LZ4 block.
std::string LZMASource(const SourceContent& c)
{
    const std::string text = c.data.substr(0, 150000);
    const std::string noise = c.data.substr(150000, 40000);
    const std::string tail = c.data.substr(190000);
    return FSArchive({{0x41, LZMABlock(text), 150000}, {0, noise, 40000}, {2, LZ4Block(tail), 60000}},
                     c.nodes);
}

std::string LZ4Source(const SourceContent& c)
{
    std::vector<SourceBlock> blocks;
    for (size_t at = 0; at < c.data.size(); at += 65536)
    {
        const std::string part = c.data.substr(at, 65536);
        blocks.push_back({static_cast<std::uint16_t>(at % 131072 == 0 ? kCompressionLZ4 : kCompressionLZ4HC),
                          LZ4Block(part), static_cast<std::uint32_t>(part.size())});
    }
    return FSArchive(blocks, c.nodes);
}

std::string StoredSource(const SourceContent& c)
{
    return FSArchive({{0, c.data.substr(0, 100000), 100000}, {0x40, c.data.substr(100000), 150000}}, c.nodes);
}

// A legacy "MoxelWeb" file: one LZMA stream (as xz writes it, with its size field) of the legacy
// directory followed by the nodes' bytes.
std::string WebSource(const std::vector<std::pair<std::string, std::string>>& nodes, std::string& decoded)
{
    size_t directorySize = 4;
    for (const auto& node : nodes)
        directorySize += node.first.size() + 9;
    ArchiveBytes data;
    data.U32(static_cast<std::uint32_t>(nodes.size()));
    size_t offset = directorySize;
    for (const auto& node : nodes)
    {
        data.Str(node.first)
            .U32(static_cast<std::uint32_t>(offset))
            .U32(static_cast<std::uint32_t>(node.second.size()));
        offset += node.second.size();
    }
    for (const auto& node : nodes)
        data.Raw(node.second);
    decoded = data.Bytes();
    testtools::Bytes alone;
    if (!testtools::RunToolOnBytes("xz --format=lzma -c -q", testtools::Bytes(decoded.begin(), decoded.end()),
                                   alone))
        return std::string();
    const std::string payload(alone.begin(), alone.end());
    std::string file;
    for (int pass = 0, headerSize = 0; pass < 2; ++pass)
    {
        ArchiveBytes header;
        header.Str("MoxelWeb")
            .U32(3)
            .Str("2.x.x")
            .Str("3.5.7f6")
            .U32(0)
            .U32(static_cast<std::uint32_t>(headerSize));
        header.U32(1)
            .U32(1)
            .U32(static_cast<std::uint32_t>(payload.size()))
            .U32(static_cast<std::uint32_t>(decoded.size()));
        header.U32(static_cast<std::uint32_t>(headerSize + payload.size())).U32(0);
        headerSize = static_cast<int>(header.Size());
        file = header.Bytes() + payload;
    }
    return file;
}

// Chooses the output when the header is read and records what it saw, on whichever thread the
// converter calls it (the test reads the record after Finish or destruction has joined it).
struct RecordingListener : ArchiveConverterListener
{
    std::string path;
    int target = kCompressionLZ4;
    std::uint32_t chunkSize = 40000;
    bool abortAtHeader = false;
    bool abortAtDirectory = false;

    std::vector<std::string> calls;
    bool started = false;
    bool needsConversion = false;
    bool directoryKnownAtHeader = false;
    std::uint64_t expectedOutputSize = 0;

    bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader&) override
    {
        calls.push_back("header");
        needsConversion = converter.NeedsConversion(target);
        directoryKnownAtHeader = converter.GetSourceDirectory() != nullptr;
        expectedOutputSize = converter.GetExpectedOutputSize();
        if (!path.empty())
            started = converter.Start(path.c_str(), target, chunkSize);
        return !abortAtHeader;
    }
    bool OnDirectoryRead(ArchiveConverter& converter, ArchiveStorageReader&) override
    {
        calls.push_back(converter.GetSourceDirectory() != nullptr ? "directory" : "directory missing");
        return !abortAtDirectory;
    }
};

// Feeds bytes in pieces as a download delivers them; the first -1 ends the feeding.
int FeedInPieces(ArchiveConverter& converter, const std::string& bytes, size_t piece)
{
    int status = 0;
    for (size_t at = 0; at < bytes.size() && status != -1; at += piece)
        status = converter.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    return status;
}

struct ReadBack
{
    bool ok = false;
    ArchiveStorageHeader header;
    std::vector<StorageBlock> blocks;
    std::vector<ArchiveNode> nodes;
    std::string data; // decoded with liblz4, stored blocks copied
};

// The output opened with the archive reader for its records; its data decoded independently.
ReadBack ReadOutput(const std::string& path)
{
    ReadBack out;
    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    if (reader->ReadHeaderFromPath(path.c_str(), 0) != 0)
    {
        reader->Release();
        return out;
    }
    out.header = reader->GetHeader();
    out.blocks.assign(reader->GetBlocksInfo().blocks.begin(), reader->GetBlocksInfo().blocks.end());
    out.nodes.assign(reader->GetDirectory().begin(), reader->GetDirectory().end());
    const std::string file = ReadWholeFile(path);
    std::uint64_t position = reader->GetDataPosition();
    reader->Close();
    reader->Release();
    out.ok = true;
    for (const StorageBlock& block : out.blocks)
    {
        const std::string stored = file.substr(position, block.compressedSize);
        position += block.compressedSize;
        if ((block.flags & kStorageBlockCompressionMask) == kCompressionNone)
        {
            out.data += stored;
            continue;
        }
        std::string decoded(block.uncompressedSize, '\0');
        out.ok &= LZ4_decompress_safe(stored.data(), decoded.data(), static_cast<int>(stored.size()),
                                      static_cast<int>(decoded.size())) == static_cast<int>(decoded.size());
        out.data += decoded;
    }
    return out;
}

void ExpectSameNodes(const std::vector<ArchiveNode>& actual, const std::vector<SourceNode>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(actual[i].path, expected[i].path.c_str());
        EXPECT_EQ(actual[i].offset, expected[i].offset);
        EXPECT_EQ(actual[i].size, expected[i].size);
        EXPECT_EQ(actual[i].flags, expected[i].flags);
    }
}

std::string Messages(const LogCapture& capture)
{
    std::string all;
    for (const LogCapture::Entry& entry : capture.Entries())
        all += entry.message + "\n";
    return all;
}

class ArchiveConverterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Scratch.IsValid());
        ASSERT_TRUE(testtools::HasTool("xz")) << "the xz tool is required (install-dependencies.sh)";
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
        m_Out = m_Scratch / "__data";
    }
    void TearDown() override { DestroyFileSystem(); }

    ScratchFolder m_Scratch;
    std::string m_Out;
    SourceContent m_Content;
};

TEST_F(ArchiveConverterTest, CompressedSourcesAreRewrittenWithTheSameContent)
{
    const std::string source = LZMASource(m_Content);
    ASSERT_FALSE(source.empty());
    struct Case
    {
        int target;
        bool threaded;
        size_t piece;
    };
    // Pieces smaller than a pipe block, larger than one, and the whole archive at once.
    const Case cases[] = {{kCompressionLZ4, false, 997},          {kCompressionLZ4, true, 997},
                          {kCompressionLZ4, false, 70001},        {kCompressionLZ4, true, 70001},
                          {kCompressionLZ4, true, source.size()}, {kCompressionNone, false, 4096},
                          {kCompressionNone, true, 4096}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "target " << c.target << " threaded " << c.threaded << " piece " << c.piece);
        LogCapture capture;
        RecordingListener listener;
        listener.path = m_Out;
        listener.target = c.target;
        std::uint32_t crc = 0;
        {
            ArchiveConverter converter(&listener, c.threaded);
            EXPECT_NE(FeedInPieces(converter, source, c.piece), -1);
            ASSERT_TRUE(converter.Finish(&crc)) << Messages(capture);
            EXPECT_EQ(converter.GetProcessedBytes(), m_Content.data.size());
            EXPECT_EQ(converter.GetProgress(), 1.0f);
            EXPECT_EQ(converter.GetSourceArchiveSize(), source.size());
        }
        EXPECT_TRUE(capture.Entries().empty()) << Messages(capture);
        EXPECT_EQ(listener.calls, (std::vector<std::string>{"header", "directory"}));
        EXPECT_TRUE(listener.started);
        EXPECT_TRUE(listener.needsConversion);
        EXPECT_TRUE(listener.directoryKnownAtHeader);
        EXPECT_GT(listener.expectedOutputSize, m_Content.data.size());
        EXPECT_EQ(crc, CRC32Of(m_Content.data));

        const ReadBack out = ReadOutput(m_Out);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.header.size, ReadWholeFile(m_Out).size());
        EXPECT_EQ(out.data, m_Content.data);
        ExpectSameNodes(out.nodes, m_Content.nodes);
        if (c.target == kCompressionLZ4)
        {
            // Chunks of the chosen size, each LZ4 or (when it would not shrink) stored.
            ASSERT_EQ(out.blocks.size(), (m_Content.data.size() + 39999) / 40000);
            for (size_t i = 0; i < out.blocks.size(); ++i)
            {
                EXPECT_EQ(out.blocks[i].flags & kStorageBlockStreamed, 0) << i;
                if (i + 1 < out.blocks.size())
                {
                    EXPECT_EQ(out.blocks[i].uncompressedSize, 40000u) << i;
                }
            }
            EXPECT_EQ(out.blocks[0].flags, kCompressionLZ4);
            EXPECT_LT(out.blocks[0].compressedSize, 40000u);
        }
        else
        {
            // One streamed block of stored bytes.
            ASSERT_EQ(out.blocks.size(), 1u);
            EXPECT_EQ(out.blocks[0].flags, kStorageBlockStreamed);
            EXPECT_EQ(out.blocks[0].uncompressedSize, m_Content.data.size());
        }
    }
}

TEST_F(ArchiveConverterTest, SourcesAlreadyInTheTargetFormAreCopiedByteForByte)
{
    struct Case
    {
        const char* name;
        std::string source;
        int target;
    };
    const Case cases[] = {{"LZ4 and LZ4HC chunks", LZ4Source(m_Content), kCompressionLZ4},
                          {"stored blocks", StoredSource(m_Content), kCompressionNone}};
    for (const Case& c : cases)
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << " threaded " << threaded);
            LogCapture capture;
            RecordingListener listener;
            listener.path = m_Out;
            listener.target = c.target;
            std::uint32_t crc = 1;
            {
                ArchiveConverter converter(&listener, threaded);
                EXPECT_NE(FeedInPieces(converter, c.source, 1500), -1);
                ASSERT_TRUE(converter.Finish(&crc)) << Messages(capture);
                EXPECT_EQ(converter.GetProcessedBytes(), c.source.size());
                EXPECT_EQ(converter.GetProgress(), 1.0f);
            }
            EXPECT_TRUE(capture.Entries().empty()) << Messages(capture);
            EXPECT_FALSE(listener.needsConversion);
            EXPECT_EQ(listener.calls, (std::vector<std::string>{"header", "directory"}));
            EXPECT_EQ(crc, 0u);
            EXPECT_TRUE(ReadWholeFile(m_Out) == c.source);
        }
    }
}

TEST_F(ArchiveConverterTest, BytesAfterTheArchiveAreIgnored)
{
    // Far more trailing bytes than the bounded pipe holds, after a source that is rewritten (its
    // stored blocks keep the bound small) and after one that is copied.
    const std::string trailing = Noise(3 << 20, 9);
    const std::string sources[] = {StoredSource(m_Content), LZ4Source(m_Content)};
    for (const std::string& source : sources)
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "size " << source.size() << " threaded " << threaded);
            LogCapture capture;
            RecordingListener listener;
            listener.path = m_Out;
            {
                ArchiveConverter converter(&listener, threaded);
                EXPECT_NE(FeedInPieces(converter, source + trailing, 8192), -1);
                ASSERT_TRUE(converter.Finish(nullptr)) << Messages(capture);
            }
            EXPECT_TRUE(capture.Entries().empty()) << Messages(capture);
            if (listener.needsConversion)
            {
                EXPECT_EQ(ReadOutput(m_Out).data, m_Content.data);
            }
            else
            {
                EXPECT_TRUE(ReadWholeFile(m_Out) == source);
            }
        }
    }
}

TEST_F(ArchiveConverterTest, SourceWithItsBlockInfoAtTheEndIsConvertedOnceComplete)
{
    // The writer's direct layout: the block info follows the data, so the whole archive must
    // arrive before its header can be read.
    const std::string sourcePath = m_Scratch / "source.bundle";
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Create(sourcePath.c_str(), false));
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLZ4, 1, 50000));
        for (const SourceNode& node : m_Content.nodes)
            ASSERT_TRUE(writer.AddNodeWithData(node.path.c_str(), node.flags,
                                               m_Content.data.data() + node.offset, node.size));
        ASSERT_TRUE(writer.Finish(nullptr));
    }
    const std::string source = ReadWholeFile(sourcePath);
    struct Case
    {
        int target;
        bool copied;
    };
    for (const Case& c : {Case{kCompressionLZ4, true}, Case{kCompressionNone, false}})
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "target " << c.target << " threaded " << threaded);
            LogCapture capture;
            RecordingListener listener;
            listener.path = m_Out;
            listener.target = c.target;
            {
                ArchiveConverter converter(&listener, threaded);
                EXPECT_NE(FeedInPieces(converter, source, 30000), -1);
                ASSERT_TRUE(converter.Finish(nullptr)) << Messages(capture);
            }
            EXPECT_TRUE(capture.Entries().empty()) << Messages(capture);
            EXPECT_EQ(listener.needsConversion, !c.copied);
            if (c.copied)
            {
                EXPECT_TRUE(ReadWholeFile(m_Out) == source);
            }
            const ReadBack out = ReadOutput(m_Out);
            EXPECT_EQ(out.data, m_Content.data);
            ExpectSameNodes(out.nodes, m_Content.nodes);
        }
    }
}

TEST_F(ArchiveConverterTest, LegacyWebSourceReportsItsDirectoryOnceDecoded)
{
    const std::vector<std::pair<std::string, std::string>> nodes = {
        {"mainData", Text(70000)}, {"level0.assets", Noise(50000, 3)}, {"readme", "text"}};
    std::string decoded;
    const std::string source = WebSource(nodes, decoded);
    ASSERT_FALSE(source.empty());
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        LogCapture capture;
        RecordingListener listener;
        listener.path = m_Out;
        std::uint32_t crc = 0;
        {
            ArchiveConverter converter(&listener, threaded);
            EXPECT_NE(FeedInPieces(converter, source, 3000), -1);
            ASSERT_TRUE(converter.Finish(&crc)) << Messages(capture);
        }
        EXPECT_TRUE(capture.Entries().empty()) << Messages(capture);
        EXPECT_FALSE(listener.directoryKnownAtHeader);
        EXPECT_EQ(listener.calls, (std::vector<std::string>{"header", "directory"}));
        EXPECT_EQ(crc, CRC32Of(decoded));

        const ReadBack out = ReadOutput(m_Out);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.data, decoded);
        ASSERT_EQ(out.nodes.size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ(out.nodes[i].path, nodes[i].first.c_str());
            EXPECT_EQ(decoded.substr(out.nodes[i].offset, out.nodes[i].size), nodes[i].second);
        }
        EXPECT_EQ(out.nodes[1].flags, kArchiveNodeSerializedFile);
    }
}

TEST_F(ArchiveConverterTest, TruncatedAndCorruptInputFailsWithItsReason)
{
    const std::string good = LZMASource(m_Content);
    ASSERT_FALSE(good.empty());
    // An LZMA block opens with its property byte; above 224 it names no valid coder.
    std::string badProperties = LZMABlock(m_Content.data.substr(0, 150000));
    badProperties[0] = static_cast<char>(0xFF);
    const std::string badLZMA = FSArchive({{0x41, badProperties, 150000},
                                           {0, m_Content.data.substr(150000, 40000), 40000},
                                           {2, LZ4Block(m_Content.data.substr(190000)), 60000}},
                                          m_Content.nodes);
    const std::string badLZ4 =
        FSArchive({{0, m_Content.data.substr(0, 190000), 190000}, {2, std::string(3000, '\xFF'), 60000}},
                  m_Content.nodes);
    ArchiveBytes version7;
    version7.Str("MoxelFS").U32(7).Str("5.x.x").Str("x").U64(100).U32(0).U32(0).U32(0).Zeros(40);
    ArchiveBytes legacyArchive;
    legacyArchive.Str("MoxelArchive").U32(5).Zeros(40);

    struct Case
    {
        const char* name;
        std::string input;
        const char* message;
    };
    const Case cases[] = {
        // Twelve bytes or fewer are never taken for a signature, even when they are not one.
        {"12 bytes of an archive", good.substr(0, 12),
         "the data ended before its header was complete (12 bytes"},
        {"12 bytes of garbage", "garbagegarba", "the data ended before its header was complete (12 bytes"},
        {"13 bytes of garbage", "garbagegarbag", "its signature is not one of an archive"},
        {"version 7", version7.Bytes(), "its header is invalid"},
        {"old container", legacyArchive.Bytes(), "\"MoxelArchive\" archives cannot be converted"},
        {"cut in the block info", good.substr(0, 80),
         "the data ended before its header was complete (80 bytes"},
        {"cut in the data", good.substr(0, good.size() - 1000), "the data ended after"},
        {"bad LZMA properties", badLZMA, "its data could not be read or decoded at byte 0"},
        {"bad LZ4 block", badLZ4, "its data could not be read or decoded at byte 190000"},
    };
    for (const Case& c : cases)
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << " threaded " << threaded);
            LogCapture capture;
            RecordingListener listener;
            listener.path = m_Out;
            ArchiveConverter converter(&listener, threaded);
            FeedInPieces(converter, c.input, 5000);
            EXPECT_FALSE(converter.Finish(nullptr));
            const std::string messages = Messages(capture);
            EXPECT_NE(messages.find(std::string("Unable to convert the archive: ") + c.message),
                      std::string::npos)
                << messages;
            // Failures stay: more data is refused.
            EXPECT_EQ(converter.Feed("x", 1), -1);
        }
    }
}

TEST_F(ArchiveConverterTest, CancelledConversionsNeverLeaveTheFeederWaiting)
{
    const std::string source = LZMASource(m_Content);
    ASSERT_FALSE(source.empty());
    // A large download whose last block cannot be decoded: the writer thread fails deep in the
    // data, while the feeder is held back by the bounded pipe.
    // Stored chunks and a bad block that barely compresses keep the pipe's bound small.
    const std::string stored = Noise(3 << 20, 5);
    std::vector<SourceBlock> blocks;
    for (size_t at = 0; at < stored.size(); at += 32768)
        blocks.push_back({0, stored.substr(at, 32768), 32768});
    blocks.push_back({kCompressionLZ4, std::string(3000, '\xFF'), 3001});
    const std::string corrupt = FSArchive(blocks, {{"big", 0, stored.size() + 3001, 0}});
    struct Case
    {
        const char* name;
        const std::string& source;
        bool abortAtHeader;
        bool abortAtDirectory;
        size_t calls;
    };
    const Case cases[] = {{"listener aborts at the header", source, true, false, 1},
                          {"listener aborts at the directory", source, false, true, 2},
                          {"corrupt block after 3 MiB", corrupt, false, false, 2}};
    const std::string flood = std::string(8 << 20, 'x');
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        // Abandoned half way: destruction stops the writer thread waiting for the rest.
        {
            RecordingListener listener;
            listener.path = m_Out;
            ArchiveConverter converter(&listener, threaded);
            EXPECT_NE(FeedInPieces(converter, source.substr(0, source.size() / 2), 2000), -1);
        }
        // After a failure the writer gives everything back and stops the pipe waiting, so feeding
        // far more than the bound returns (with -1) instead of waiting.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            LogCapture capture;
            RecordingListener listener;
            listener.path = m_Out;
            listener.abortAtHeader = c.abortAtHeader;
            listener.abortAtDirectory = c.abortAtDirectory;
            ArchiveConverter converter(&listener, threaded);
            // A small first piece starts the writer thread; the rest comes in one call that
            // outlasts the bound being set and the failure.
            const std::string all = c.source + flood;
            int status = converter.Feed(all.data(), 65536);
            if (status != -1)
                status = converter.Feed(all.data() + 65536, all.size() - 65536);
            // A writer thread fails a moment after it meets the failure: feed on until it is seen.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (status != -1 && std::chrono::steady_clock::now() < deadline)
            {
                status = converter.Feed("x", 1);
                std::this_thread::yield();
            }
            EXPECT_EQ(status, -1);
            EXPECT_FALSE(converter.Finish(nullptr));
            EXPECT_EQ(listener.calls.size(), c.calls);
        }
    }
}

TEST_F(ArchiveConverterTest, NodesTheOutputRefusesFailTheConversion)
{
    SourceContent c;
    c.nodes = {{"a", 0, 100, 0}, {"b", 50, 100, 0}}; // overlapping ranges
    const std::string source =
        FSArchive({{2, LZ4Block(c.data), static_cast<std::uint32_t>(c.data.size())}}, c.nodes);
    LogCapture capture;
    RecordingListener listener;
    listener.path = m_Out;
    listener.target = kCompressionNone; // forces a rewrite, where every node is added anew
    ArchiveConverter converter(&listener, false);
    EXPECT_NE(FeedInPieces(converter, source, 10000), -1);
    EXPECT_FALSE(converter.Finish(nullptr));
    EXPECT_NE(Messages(capture).find("Node 'b' overlaps with existing node 'a'"), std::string::npos)
        << Messages(capture);
}

TEST_F(ArchiveConverterTest, StartChoosesOneOutputOnlyOnceTheHeaderIsRead)
{
    const std::string source = LZ4Source(m_Content);
    {
        RecordingListener listener;
        ArchiveConverter converter(&listener, false);
        EXPECT_FALSE(converter.Start(m_Out.c_str(), kCompressionLZ4, 40000)); // no header yet
        EXPECT_EQ(converter.GetSourceBlocks(), nullptr);
        EXPECT_EQ(converter.GetExpectedOutputSize(), 0u);
        EXPECT_EQ(converter.GetProgress(), 0.0f);
    }

    struct ChoosingListener : RecordingListener
    {
        bool second = true;
        bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader& reader) override
        {
            RecordingListener::OnHeaderRead(converter, reader);
            second = converter.Start(path.c_str(), target, chunkSize);
            return true;
        }
    };
    struct Case
    {
        const char* name;
        std::string path;
        int target;
        std::uint32_t chunkSize;
        bool started;
        std::string message;
    };
    const std::string missing = m_Scratch / "no/such/folder/__data";
    const Case cases[] = {
        {"copy", m_Out, kCompressionLZ4, 40000, true, ""},
        {"copy to a missing folder", missing, kCompressionLZ4, 40000, false,
         "Unable to open archive file for writing: '" + missing + "'"},
        {"rewrite with chunks of 0", m_Out, kCompressionNone, 0, false, "the chunk size must be above 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        ChoosingListener listener;
        listener.path = c.path;
        listener.target = c.target;
        listener.chunkSize = c.chunkSize;
        ArchiveConverter converter(&listener, false);
        FeedInPieces(converter, source, source.size());
        EXPECT_EQ(listener.started, c.started);
        EXPECT_FALSE(listener.second); // an output was chosen already, or cannot be
        EXPECT_EQ(converter.Finish(nullptr), c.started);
        const std::string messages = Messages(capture);
        if (c.started)
            EXPECT_TRUE(messages.empty()) << messages;
        else
        {
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
            EXPECT_NE(messages.find("no output was chosen"), std::string::npos) << messages;
        }
    }
}
} // namespace
