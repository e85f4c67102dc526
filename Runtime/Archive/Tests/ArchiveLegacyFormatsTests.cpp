#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveLegacyFormats.h"
#include "Runtime/Archive/Tests/ArchiveTestBytes.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Compression/LZMADecompressor.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"

namespace
{
struct LegacyNode
{
    std::string path;
    std::string bytes;
};

// The uncompressed data of a "MoxelWeb"/"MoxelRaw" file: the legacy directory, then the nodes.
std::string LegacyData(const std::vector<LegacyNode>& nodes)
{
    size_t directorySize = 4;
    for (const LegacyNode& node : nodes)
        directorySize += node.path.size() + 9;
    ArchiveBytes b;
    b.U32(static_cast<std::uint32_t>(nodes.size()));
    size_t offset = directorySize;
    for (const LegacyNode& node : nodes)
    {
        b.Str(node.path)
            .U32(static_cast<std::uint32_t>(offset))
            .U32(static_cast<std::uint32_t>(node.bytes.size()));
        offset += node.bytes.size();
    }
    for (const LegacyNode& node : nodes)
        b.Raw(node.bytes);
    return b.Bytes();
}

struct WebHeaderFields
{
    const char* signature = "MoxelWeb";
    std::uint32_t version = 3;
    std::uint32_t levelsToStart = 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> levels; // compressed end, uncompressed end
    std::uint32_t completeFileSize = 0;
};

// The header of a "MoxelWeb"/"MoxelRaw" file; its header size field is its own length.
std::string WebHeader(const WebHeaderFields& f)
{
    for (int pass = 0, size = 0; pass < 2; ++pass)
    {
        ArchiveBytes b;
        b.Str(f.signature).U32(f.version).Str("2.x.x").Str("3.5.7f6");
        if (f.version >= 4)
            b.Zeros(16).U32(0xDEADBEEF);
        b.U32(0).U32(static_cast<std::uint32_t>(size)).U32(f.levelsToStart);
        b.U32(static_cast<std::uint32_t>(f.levels.size()));
        for (const auto& level : f.levels)
            b.U32(level.first).U32(level.second);
        if (f.version >= 2)
            b.U32(f.completeFileSize);
        if (f.version >= 3)
            b.U32(0);
        if (pass == 1)
            return b.Bytes();
        size = static_cast<int>(b.Size());
    }
    return std::string();
}

class ArchiveLegacyFormats : public ArchiveFixture
{
protected:
    int ReadWeb(const std::string& bytes, ArchiveStorageHeader& header, ArchiveBlocksInfo& info,
                std::uint64_t* end = nullptr)
    {
        FileAccessor file;
        EXPECT_TRUE(OpenRead(file, "/legacy.bin", bytes));
        int status = ReadArchiveSignature(file, header);
        if (status == 0)
            status = ReadLegacyWebHeader(file, header, info);
        if (end != nullptr)
            *end = file.Tell();
        return status;
    }

    int ReadUncompressed(const std::string& bytes, std::uint64_t archiveOffset, ArchiveStorageHeader& header,
                         ArchiveBlocksInfo& info, ArchiveDirectory& directory)
    {
        FileAccessor file;
        EXPECT_TRUE(OpenRead(file, "/legacy.bin", bytes));
        EXPECT_TRUE(file.Seek(static_cast<std::int64_t>(archiveOffset), kFileBegin));
        int status = ReadArchiveSignature(file, header);
        if (status == 0)
            status = ReadLegacyUncompressedHeader(file, archiveOffset, header, info, directory);
        return status;
    }
};

TEST_F(ArchiveLegacyFormats, WebHeadersOfEachVersionBecomeOneStreamedBlock)
{
    for (std::uint32_t version = 1; version <= 5; ++version)
    {
        for (const char* signature : {"MoxelWeb", "MoxelRaw"})
        {
            WebHeaderFields f;
            f.signature = signature;
            f.version = version;
            f.levelsToStart = 2;
            f.levels = {{100, 300}, {5000, 9000}}; // only the second pair sizes the block
            f.completeFileSize = 7777;
            const std::string bytes = WebHeader(f) + "payload";
            ArchiveStorageHeader header;
            ArchiveBlocksInfo info;
            std::uint64_t end = 0;
            ASSERT_EQ(ReadWeb(bytes, header, info, &end), 0) << signature << version;
            const std::uint64_t headerSize = bytes.size() - 7;
            EXPECT_EQ(end, headerSize);
            EXPECT_EQ(header.signature, signature);
            EXPECT_EQ(header.version, version);
            EXPECT_EQ(header.playerVersion, "2.x.x");
            EXPECT_EQ(header.engineVersion, "3.5.7f6");
            EXPECT_EQ(header.size, version >= 2 ? 7777u : 0u);
            EXPECT_EQ(header.compressedBlocksInfoSize, headerSize);
            EXPECT_EQ(header.uncompressedBlocksInfoSize, headerSize);
            EXPECT_EQ(header.flags, 0u);
            EXPECT_EQ(GetArchiveDataPosition(header), headerSize);
            EXPECT_EQ(GetArchiveBlocksInfoPosition(header), 9u);
            ASSERT_EQ(info.blocks.size(), 1u);
            EXPECT_EQ(info.blocks[0].uncompressedSize, 9000u);
            EXPECT_EQ(info.blocks[0].compressedSize, 5000u);
            EXPECT_EQ(info.blocks[0].flags, std::string(signature) == "MoxelWeb" ? 0x41 : 0x40);
        }
    }
}

TEST_F(ArchiveLegacyFormats, WebFileMadeWithXzDecodesToItsDirectoryAndNodes)
{
    ASSERT_TRUE(testtools::HasTool("xz")) << "the xz tool is required (install-dependencies.sh)";
    const std::vector<LegacyNode> nodes = {
        {"mainData", std::string(3000, 'm')},
        {"level0.assets",
         std::string(reinterpret_cast<const char*>(testtools::NoiseBytes(20000, 4).data()), 20000)},
        {"Data/shared.sharedAssets", "shared"},
        {"folder.assets/readme", "not serialized"},
    };
    const std::string data = LegacyData(nodes);
    testtools::Bytes alone;
    ASSERT_TRUE(testtools::RunToolOnBytes("xz --format=lzma -c -q",
                                          testtools::Bytes(data.begin(), data.end()), alone));
    const std::string payload(alone.begin(), alone.end());

    WebHeaderFields f;
    f.version = 3;
    f.levels = {{static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(data.size())}};
    const std::string headerBytes = WebHeader(f);
    f.completeFileSize = static_cast<std::uint32_t>(headerBytes.size() + payload.size());
    const std::string file = WebHeader(f) + payload;

    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    ASSERT_EQ(ReadWeb(file, header, info), 0);
    ASSERT_EQ(info.blocks.size(), 1u);
    EXPECT_EQ(info.blocks[0].compressedSize, payload.size());
    EXPECT_EQ(info.blocks[0].flags & kStorageBlockCompressionMask, kCompressionLZMA);
    EXPECT_EQ(header.size, file.size());

    // The block is 5 property bytes, an 8-byte size the reader passes over, then the stream.
    const std::uint64_t dataPosition = GetArchiveDataPosition(header);
    std::string block = file.substr(dataPosition, 5) + file.substr(dataPosition + 13);
    std::string decoded(info.blocks[0].uncompressedSize, '\0');
    LZMADecompressor decoder;
    std::uint64_t sourceSize = block.size();
    std::uint64_t destinationSize = decoded.size();
    ASSERT_TRUE(decoder.DecompressBlock(block.data(), &sourceSize, decoded.data(), &destinationSize));
    ASSERT_EQ(decoded, data);

    FileAccessor decodedFile;
    ASSERT_TRUE(OpenRead(decodedFile, "/decoded.bin", decoded));
    ArchiveDirectory directory;
    ASSERT_EQ(ReadArchiveDirectory(decodedFile, header, directory), 0);
    ASSERT_EQ(directory.size(), nodes.size());
    const std::uint32_t expectedFlags[] = {0, 4, 4, 0};
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(directory[i].path, nodes[i].path.c_str());
        EXPECT_EQ(directory[i].flags, expectedFlags[i]) << nodes[i].path;
        EXPECT_EQ(decoded.substr(directory[i].offset, directory[i].size), nodes[i].bytes) << nodes[i].path;
    }
}

TEST_F(ArchiveLegacyFormats, RawFileReadsItsDirectoryAtTheDataPosition)
{
    const std::vector<LegacyNode> nodes = {{"a.assets", "AAAA"}, {"b", "BB"}};
    const std::string data = LegacyData(nodes);
    WebHeaderFields f;
    f.signature = "MoxelRaw";
    f.version = 4;
    f.levels = {{static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(data.size())}};
    const std::string prefix(37, 'j'); // an archive embedded in a larger file
    const std::string file = prefix + WebHeader(f) + data;

    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    ArchiveDirectory directory;
    ASSERT_EQ(ReadUncompressed(file, prefix.size(), header, info, directory), 0);
    EXPECT_EQ(header.signature, "MoxelRaw");
    ASSERT_EQ(info.blocks.size(), 1u);
    EXPECT_EQ(info.blocks[0].flags, kStorageBlockStreamed);
    ASSERT_EQ(directory.size(), 2u);
    EXPECT_EQ(directory[0].path, "a.assets");
    EXPECT_EQ(directory[0].flags, 4u);
    EXPECT_EQ(directory[1].path, "b");
    EXPECT_EQ(directory[1].flags, 0u);
    const std::uint64_t dataStart = prefix.size() + GetArchiveDataPosition(header);
    EXPECT_EQ(file.substr(dataStart + directory[1].offset, directory[1].size), "BB");
}

TEST_F(ArchiveLegacyFormats, BadLevelTablesAreRefusedAndShortOnesWaitForData)
{
    struct Case
    {
        std::uint32_t levelsToStart;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {2,
         {{10, 20}},
         -1,
         "Archive '/legacy.bin' has a corrupt level table (more levels to start than levels)"},
        {1, {{10, 20}, {9, 30}}, -1, "Archive '/legacy.bin' has a corrupt level table (decreasing ends)"},
        {1, {{10, 20}, {11, 19}}, -1, "Archive '/legacy.bin' has a corrupt level table (decreasing ends)"},
        {0, {}, 0, nullptr},
        {1, {{10, 20}, {10, 20}}, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        WebHeaderFields f;
        f.levelsToStart = c.levelsToStart;
        f.levels = c.levels;
        LogCapture capture;
        ArchiveStorageHeader header;
        ArchiveBlocksInfo info;
        EXPECT_EQ(ReadWeb(WebHeader(f), header, info), c.status) << c.levels.size();
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
        {
            EXPECT_EQ(entries[0].message, c.message);
        }
    }

    // A header cut anywhere after its signature is a short read; a level count far beyond the
    // file is one too, without reading the pairs.
    WebHeaderFields f;
    f.version = 5;
    f.levels = {{10, 20}, {30, 40}};
    const std::string full = WebHeader(f);
    for (size_t length = 9; length < full.size(); ++length)
    {
        ArchiveStorageHeader header;
        ArchiveBlocksInfo info;
        EXPECT_EQ(ReadWeb(full.substr(0, length), header, info), 1) << length;
    }
    ArchiveBytes huge;
    huge.Str("MoxelWeb").U32(1).Str("p").Str("e").U32(0).U32(40).U32(0).U32(0xFFFFFFFF).Zeros(64);
    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    EXPECT_EQ(ReadWeb(huge.Bytes(), header, info), 1);
    EXPECT_TRUE(info.blocks.empty());
}

// A "MoxelArchive" version 5 file: nodes and blocks given, tables placed after a gap.
std::string ArchiveV5(std::uint32_t version, const std::vector<std::pair<std::string, std::uint64_t>>& nodes,
                      const std::vector<std::uint64_t>& uncompressedEnds,
                      const std::vector<std::uint64_t>& compressedPositions,
                      const std::vector<std::uint32_t>& types, const std::vector<std::uint32_t>& streamed)
{
    const std::uint64_t headerPosition = 40;
    ArchiveBytes b;
    b.Str("MoxelArchive").U64(headerPosition);
    b.Zeros(headerPosition - b.Size());
    ArchiveBytes rest;
    rest.U32(version).Str("4.x.x").Str("4.6.1f1").Zeros(16).U32(0).U32(0);
    const std::uint32_t tablesOffset = static_cast<std::uint32_t>(rest.Size() + 4 + 11);
    rest.U32(tablesOffset).Zeros(11);
    rest.U32(4096).U32(static_cast<std::uint32_t>(nodes.size()));
    std::uint64_t offset = 0;
    for (const auto& node : nodes)
    {
        rest.U64(offset).U64(node.second).U32(4).Str(node.first);
        offset += node.second;
    }
    rest.U32(static_cast<std::uint32_t>(uncompressedEnds.empty() ? 0 : uncompressedEnds.size() - 1));
    for (std::uint64_t end : uncompressedEnds)
        rest.U64(end);
    for (size_t i = 0; i < compressedPositions.size(); ++i)
        rest.U64(compressedPositions[i]).U32(types[i]).U32(streamed[i]);
    return b.Bytes() + rest.Bytes();
}

TEST_F(ArchiveLegacyFormats, MoxelArchiveVersionFiveMapsBlocksAndNodes)
{
    const std::string bytes = ArchiveV5(5, {{"CAB-a", 100}, {"CAB-a.resS", 50000}}, {0, 65536, 70000},
                                        {4096, 30000, 32000}, {1, 0x42, 7}, {1, 0, 1});
    for (std::uint64_t archiveOffset : {0u, 123u})
    {
        ArchiveStorageHeader header;
        ArchiveBlocksInfo info;
        ArchiveDirectory directory;
        ASSERT_EQ(
            ReadUncompressed(std::string(archiveOffset, 'x') + bytes, archiveOffset, header, info, directory),
            0);
        EXPECT_EQ(header.signature, "MoxelArchive");
        EXPECT_EQ(header.version, 5u);
        EXPECT_EQ(header.playerVersion, "4.x.x");
        EXPECT_EQ(header.engineVersion, "4.6.1f1");
        EXPECT_EQ(header.flags, 0x40u);
        EXPECT_EQ(GetArchiveDataPosition(header), 4096u);
        ASSERT_EQ(info.blocks.size(), 2u);
        EXPECT_EQ(info.blocks[0].uncompressedSize, 65536u);
        EXPECT_EQ(info.blocks[0].compressedSize, 30000u - 4096u);
        EXPECT_EQ(info.blocks[0].flags, 0x41);
        EXPECT_EQ(info.blocks[1].uncompressedSize, 70000u - 65536u);
        EXPECT_EQ(info.blocks[1].compressedSize, 2000u);
        EXPECT_EQ(info.blocks[1].flags, 0x02); // type bits only, not streamed
        ASSERT_EQ(directory.size(), 2u);
        EXPECT_EQ(directory[1].path, "CAB-a.resS");
        EXPECT_EQ(directory[1].offset, 100u);
        EXPECT_EQ(directory[1].size, 50000u);
        EXPECT_EQ(directory[1].flags, 4u);
    }

    // No blocks: no offset tables follow the count.
    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    ArchiveDirectory directory;
    EXPECT_EQ(ReadUncompressed(ArchiveV5(5, {{"n", 1}}, {}, {}, {}, {}), 0, header, info, directory), 0);
    EXPECT_TRUE(info.blocks.empty());
    EXPECT_EQ(directory.size(), 1u);
}

TEST_F(ArchiveLegacyFormats, MoxelArchiveRefusals)
{
    struct Case
    {
        std::string bytes;
        int status;
    };
    const std::vector<std::pair<std::string, std::uint64_t>> node = {{"n", 1}};
    const Case cases[] = {
        {ArchiveV5(4, node, {0, 10}, {0, 10}, {0, 0}, {0, 0}), -1},
        {ArchiveV5(6, node, {0, 10}, {0, 10}, {0, 0}, {0, 0}), -1},
        {ArchiveV5(5, node, {10, 5}, {0, 10}, {0, 0}, {0, 0}), -1},             // end below the base
        {ArchiveV5(5, node, {0, 10}, {10, 0}, {0, 0}, {0, 0}), -1},             // positions decrease
        {ArchiveV5(5, node, {0, 0x100000000ull}, {0, 10}, {0, 0}, {0, 0}), -1}, // block over 4 GiB
        {ArchiveV5(5, {{"../x", 1}}, {0, 10}, {0, 10}, {0, 0}, {0, 0}), -1},
        {ArchiveV5(5, node, {0, 10}, {0, 10}, {0, 0}, {0, 0}).substr(0, 120), 1},
    };
    for (const Case& c : cases)
    {
        LogCapture capture; // refusals are reported; their texts are checked elsewhere
        ArchiveStorageHeader header;
        ArchiveBlocksInfo info;
        ArchiveDirectory directory;
        EXPECT_EQ(ReadUncompressed(c.bytes, 0, header, info, directory), c.status) << &c - cases;
    }
    // A header position far beyond the file, or one that would wrap, is a short read.
    ArchiveBytes far;
    far.Str("MoxelArchive").U64(0xFFFFFFFFFFFFFFF0ull);
    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    ArchiveDirectory directory;
    EXPECT_EQ(ReadUncompressed(far.Bytes(), 0, header, info, directory), 1);
    EXPECT_EQ(ReadUncompressed(std::string(100, 'x') + far.Bytes(), 100, header, info, directory), 1);
}

TEST_F(ArchiveLegacyFormats, NodeFlagsFollowTheExtensionOfTheLastComponent)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"level0.assets", 4}, {"a/b/c.sharedAssets", 4}, {"noext", 0},        {"folder.assets/file", 0},
        {"x.resource", 0},    {"x.Assets", 0},           {"x.assets.bak", 0}, {".assets", 4},
    };
    std::vector<LegacyNode> nodes;
    for (const auto& c : cases)
        nodes.push_back({c.first, "x"});
    FileAccessor file;
    ASSERT_TRUE(OpenRead(file, "/dir.bin", LegacyData(nodes)));
    ArchiveDirectory directory;
    ASSERT_EQ(ReadLegacyDirectory(file, directory), 0);
    ASSERT_EQ(directory.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(directory[i].flags, cases[i].second) << cases[i].first;
}

TEST_F(ArchiveLegacyFormats, LegacyDirectoryWaitsForDataAndRefusesBadPaths)
{
    const std::string data = LegacyData({{"a", "1"}, {"b", "2"}});
    // Cut anywhere inside the directory: more data may still come.
    for (size_t length = 0; length < 4 + 10 + 10; ++length)
    {
        FileAccessor file;
        ASSERT_TRUE(OpenRead(file, "/dir.bin", data.substr(0, length)));
        ArchiveDirectory directory;
        EXPECT_EQ(ReadLegacyDirectory(file, directory), 1) << length;
    }
    LogCapture capture;
    FileAccessor file;
    ASSERT_TRUE(OpenRead(file, "/dir.bin", LegacyData({{"a", "1"}, {"/abs", "2"}})));
    ArchiveDirectory directory;
    EXPECT_EQ(ReadLegacyDirectory(file, directory), -1);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Archive '/dir.bin' holds the invalid node path '/abs'");
}

TEST_F(ArchiveLegacyFormats, SignatureRecognition)
{
    const std::pair<std::string, bool> cases[] = {
        {std::string("MoxelFS\0", 8), true},
        {std::string("MoxelFSX\0", 9), false},
        {std::string("MoxelWeb\0", 9), true},
        {std::string("MoxelRaw\0", 9), true},
        {std::string("MoxelArchive\0", 13), true},
        {"MoxelFS", false},
        {std::string("\0", 1), false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        FileAccessor file;
        ASSERT_TRUE(OpenRead(file, "/sig.bin", c.first));
        EXPECT_EQ(IsArchiveSignatureKnown(file), c.second) << c.first;
    }
    EXPECT_TRUE(IsLegacyUncompressedSignature(core::string("MoxelArchive")));
    EXPECT_TRUE(IsLegacyUncompressedSignature(core::string("MoxelRaw")));
    EXPECT_FALSE(IsLegacyUncompressedSignature(core::string("MoxelWeb")));
    EXPECT_TRUE(IsLegacyWebSignature(core::string("MoxelWeb")));
    EXPECT_TRUE(IsLegacyWebSignature(core::string("MoxelRaw")));
    EXPECT_FALSE(IsLegacyWebSignature(core::string("MoxelFS")));
}
} // namespace
