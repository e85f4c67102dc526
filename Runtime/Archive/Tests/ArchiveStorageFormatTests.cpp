#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Archive/Tests/ArchiveTestBytes.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/BuildVersion.h"

namespace
{
class ArchiveStorageFormat : public ArchiveFixture
{
protected:
    // Reads signature and header the way the archive reader does.
    int ReadHeaderFrom(const std::string& bytes, ArchiveStorageHeader& header, std::uint64_t* end = nullptr)
    {
        FileAccessor file;
        EXPECT_TRUE(OpenRead(file, "/header.bin", bytes));
        int status = ReadArchiveSignature(file, header);
        if (status == 0)
            status = ReadArchiveHeader(file, header);
        if (end != nullptr)
            *end = file.Tell();
        return status;
    }

    static ArchiveBytes HeaderBytes(std::uint32_t version, std::uint32_t compressedInfo,
                                    std::uint32_t uncompressedInfo, std::uint32_t flags = 0x40)
    {
        ArchiveBytes b;
        b.Str("MoxelFS").U32(version).Str("5.x.x").Str("2031.4.2f7").U64(1234).U32(compressedInfo);
        return b.U32(uncompressedInfo).U32(flags);
    }
};

void ExpectSameHeader(const ArchiveStorageHeader& a, const ArchiveStorageHeader& b)
{
    EXPECT_EQ(a.signature, b.signature);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.playerVersion, b.playerVersion);
    EXPECT_EQ(a.engineVersion, b.engineVersion);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.compressedBlocksInfoSize, b.compressedBlocksInfoSize);
    EXPECT_EQ(a.uncompressedBlocksInfoSize, b.uncompressedBlocksInfoSize);
    EXPECT_EQ(a.flags, b.flags);
}

TEST_F(ArchiveStorageFormat, NewHeaderHasTheFormatDefaults)
{
    const ArchiveStorageHeader header;
    EXPECT_EQ(header.signature, "MoxelFS");
    EXPECT_EQ(header.version, 6u);
    EXPECT_EQ(header.playerVersion, "5.x.x");
    EXPECT_EQ(header.engineVersion, GetShortBuildVersion());
    EXPECT_EQ(header.size, 0u);
    EXPECT_EQ(header.flags, 0u);
    EXPECT_EQ(GetArchiveHeaderSize(header), 7 + 5 + header.engineVersion.size() + 27);
}

TEST_F(ArchiveStorageFormat, HeadersRoundTrip)
{
    struct Case
    {
        const char* player;
        const char* engine;
        std::uint64_t size;
        std::uint32_t compressed, uncompressed, flags, version;
    };
    const Case cases[] = {{"5.x.x", "2031.4.2f7", 0, 0, 0, 0, 6},
                          {"5.x.x", "", 0xFFFFFFFFFFull, 24, 24, 0xC0, 6},
                          {"", "x", 77, 100, 300, 0x42, 0}};
    for (const Case& c : cases)
    {
        ArchiveStorageHeader written;
        written.playerVersion = c.player;
        written.engineVersion = c.engine;
        written.size = c.size;
        written.compressedBlocksInfoSize = c.compressed;
        written.uncompressedBlocksInfoSize = c.uncompressed;
        written.flags = c.flags;
        written.version = c.version;
        {
            FileAccessor file;
            ASSERT_TRUE(file.OpenPath("/round.bin", kFileWrite, 0));
            ASSERT_TRUE(WriteArchiveHeader(file, written));
        }
        ArchiveStorageHeader read;
        read.signature = "";
        std::uint64_t end = 0;
        ASSERT_EQ(ReadHeaderFrom(Get("/round.bin"), read, &end), 0) << c.engine;
        ExpectSameHeader(read, written);
        EXPECT_EQ(end, GetArchiveHeaderSize(written));
        EXPECT_EQ(Get("/round.bin").size(), GetArchiveHeaderSize(written));
    }
}

TEST_F(ArchiveStorageFormat, HeaderVersionsAndBlockInfoSizesAreChecked)
{
    struct Case
    {
        std::uint32_t version, compressed, uncompressed;
        int status;
    };
    const Case cases[] = {{0, 10, 10, 0},         {6, 10, 10, 0}, {7, 10, 10, -1},
                          {0xFFFFFFFF, 0, 0, -1}, {6, 10, 9, -1}, {6, 0, 1, 0}};
    for (const Case& c : cases)
    {
        ArchiveStorageHeader header;
        EXPECT_EQ(ReadHeaderFrom(HeaderBytes(c.version, c.compressed, c.uncompressed).Bytes(), header),
                  c.status)
            << c.version << " " << c.compressed << " " << c.uncompressed;
    }
}

TEST_F(ArchiveStorageFormat, TruncatedHeadersAreShortReadsAndUnknownSignaturesInvalid)
{
    const std::string full = HeaderBytes(6, 30, 30).Bytes();
    for (size_t length = 0; length < full.size(); ++length)
    {
        ArchiveStorageHeader header;
        // Up to the signature's last character nothing known has been read yet.
        const int expected = length < 7 ? -1 : 1;
        EXPECT_EQ(ReadHeaderFrom(full.substr(0, length), header), expected) << length;
    }
    const char* unknown[] = {"MoxelFSX", "moxelfs", "", "MoxelF"};
    for (const char* signature : unknown)
    {
        ArchiveBytes b;
        b.Str(signature).U32(6);
        ArchiveStorageHeader header;
        EXPECT_EQ(ReadHeaderFrom(b.Bytes(), header), -1) << signature;
    }
    // No 0 byte within any plausible signature length.
    ArchiveStorageHeader header;
    EXPECT_EQ(ReadHeaderFrom(std::string(100000, 'M'), header), -1);
}

TEST_F(ArchiveStorageFormat, OversizedVersionTextsAreRefusedWithAMessage)
{
    const std::string longText(kArchiveMaxVersionLength + 1, 'v');
    ArchiveBytes b;
    b.Str("MoxelFS").U32(6).Str(longText).Str("e").U64(0).U32(0).U32(0).U32(0);
    LogCapture capture;
    ArchiveStorageHeader header;
    EXPECT_EQ(ReadHeaderFrom(b.Bytes(), header), -1);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Archive '/header.bin' holds a version text longer than 255 characters");
    EXPECT_EQ(entries[0].mode, kLogModeError);

    // The longest accepted text.
    ArchiveBytes ok;
    ok.Str("MoxelFS").U32(6).Str(longText.substr(1)).Str("e").U64(0).U32(0).U32(0).U32(0);
    EXPECT_EQ(ReadHeaderFrom(ok.Bytes(), header), 0);
    EXPECT_EQ(header.playerVersion.size(), kArchiveMaxVersionLength);
}

TEST_F(ArchiveStorageFormat, SignaturesAreClassified)
{
    struct Case
    {
        const char* signature;
        std::uint32_t next; // the word after the signature
        const char* classifiedAs;
        std::uint32_t flags; // after the signature, starting from 0xFFFFFFFF
    };
    const Case cases[] = {
        {"MoxelFS", 6, "MoxelFS", 0xFFFFFFFF},
        {"MoxelArchive", 5, "MoxelArchive", 0xFFFFFF80 | 0x40},
        {"MoxelRaw", 3, "MoxelRaw", 0xFFFFFF80 | 0x40},
        {"MoxelWeb", 3, "MoxelWeb", 0xFFFFFF80},
        {"MoxelWeb", 6, "MoxelFS", 0xFFFFFF80},
    };
    for (const Case& c : cases)
    {
        ArchiveBytes b;
        b.Str(c.signature).U32(c.next);
        FileAccessor file;
        ASSERT_TRUE(OpenRead(file, "/sig.bin", b.Bytes()));
        ArchiveStorageHeader header;
        header.flags = 0xFFFFFFFF;
        ASSERT_EQ(ReadArchiveSignature(file, header), 0) << c.signature;
        EXPECT_EQ(header.signature, c.classifiedAs) << c.signature;
        EXPECT_EQ(header.flags, c.flags) << c.signature;
        // The file is left just after the signature.
        EXPECT_EQ(file.Tell(), std::string(c.signature).size() + 1) << c.signature;
    }
}

TEST_F(ArchiveStorageFormat, WebSignatureOfVersionSixReadsAsFS)
{
    ArchiveBytes b;
    b.Str("MoxelWeb").U32(6).Str("5.x.x").Str("2031.4.2f7").U64(500).U32(40).U32(40).U32(0x140);
    ArchiveStorageHeader header;
    ASSERT_EQ(ReadHeaderFrom(b.Bytes(), header), 0);
    EXPECT_EQ(header.signature, "MoxelFS");
    EXPECT_EQ(header.flags, 0x140u); // the stored flags replace what the signature set
    // Such archives place their block info 36 bytes past the two version texts, one byte beyond
    // the header fields themselves.
    EXPECT_EQ(GetArchiveHeaderSize(header), 5u + 10u + 36u);
}

TEST_F(ArchiveStorageFormat, BlocksInfoAndDirectoryRoundTrip)
{
    ArchiveBlocksInfo info;
    const std::uint8_t hashBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    info.hash = Hash128(hashBytes, sizeof(hashBytes));
    info.blocks.push_back(StorageBlock{131072, 70000, 2});
    info.blocks.push_back(StorageBlock{0xFFFFFFFF, 0xFFFFFFFF, 0x40});
    info.blocks.push_back(StorageBlock{5, 5, 0});
    ArchiveDirectory directory;
    const char* paths[] = {"CAB-0123/CAB-0123", "folder", "folder/level0.sharedAssets", ".hidden"};
    const std::uint32_t flags[] = {4, 1, 0x80000004, 0};
    for (int i = 0; i < 4; ++i)
    {
        ArchiveNode node;
        node.offset = 0x100000000ull * i + 7;
        node.size = 1000u + i;
        node.flags = flags[i];
        node.path = paths[i];
        directory.push_back(node);
    }
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath("/info.bin", kFileWrite, 0));
        ASSERT_TRUE(WriteArchiveBlocksInfo(file, info));
        ASSERT_TRUE(WriteArchiveDirectory(file, directory));
    }
    EXPECT_EQ(Get("/info.bin").size(), GetArchiveBlocksInfoSize(info) + GetArchiveDirectorySize(directory));
    EXPECT_EQ(GetArchiveBlocksInfoSize(info), 20u + 30u);

    FileAccessor file;
    ASSERT_TRUE(file.OpenPath("/info.bin", kFileRead, 0));
    ArchiveBlocksInfo readInfo;
    ArchiveDirectory readDirectory;
    ASSERT_EQ(ReadArchiveBlocksInfo(file, readInfo), 0);
    ASSERT_EQ(ReadArchiveDirectory(file, ArchiveStorageHeader(), readDirectory), 0);
    EXPECT_EQ(readInfo.hash, info.hash);
    ASSERT_EQ(readInfo.blocks.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(readInfo.blocks[i].uncompressedSize, info.blocks[i].uncompressedSize);
        EXPECT_EQ(readInfo.blocks[i].compressedSize, info.blocks[i].compressedSize);
        EXPECT_EQ(readInfo.blocks[i].flags, info.blocks[i].flags);
    }
    ASSERT_EQ(readDirectory.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(readDirectory[i].offset, directory[i].offset);
        EXPECT_EQ(readDirectory[i].size, directory[i].size);
        EXPECT_EQ(readDirectory[i].flags, directory[i].flags);
        EXPECT_EQ(readDirectory[i].path, directory[i].path);
    }
}

TEST_F(ArchiveStorageFormat, EmptySectionsAreTwentyFourBytes)
{
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath("/empty.bin", kFileWrite, 0));
        ASSERT_TRUE(WriteArchiveBlocksInfo(file, ArchiveBlocksInfo()));
        ASSERT_TRUE(WriteArchiveDirectory(file, ArchiveDirectory()));
    }
    EXPECT_EQ(Get("/empty.bin"), std::string(24, '\0'));
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath("/empty.bin", kFileRead, 0));
    ArchiveBlocksInfo info;
    info.blocks.push_back(StorageBlock{1, 1, 0});
    ArchiveDirectory directory;
    directory.resize(2);
    EXPECT_EQ(ReadArchiveBlocksInfo(file, info), 0);
    EXPECT_EQ(ReadArchiveDirectory(file, ArchiveStorageHeader(), directory), 0);
    EXPECT_TRUE(info.blocks.empty());
    EXPECT_TRUE(directory.empty());
}

TEST_F(ArchiveStorageFormat, CountsThatCannotFitAreRefusedBeforeAllocating)
{
    struct Case
    {
        std::string bytes;
        bool directory;
        int status;
        const char* message; // null: silent
    };
    ArchiveBytes hugeBlocks, hugeNodes, cutBlocks, cutNodes, pathCut;
    hugeBlocks.Zeros(16).U32(0xFFFFFFFF).Zeros(100);
    hugeNodes.U32(0x10000000).Zeros(100);
    cutBlocks.Zeros(16).U32(2).U32(1).U32(1).U16(0).U32(5); // the second block ends early
    cutNodes.U32(1).U64(0).U64(1).U32(0);                   // the path is missing
    pathCut.U32(1).U64(0).U64(1).U32(0).Raw("abc");         // the path has no end
    const Case cases[] = {
        {hugeBlocks.Bytes(), false, -1,
         "Archive '/sections.bin' lists 4294967295 blocks, more than its block info can hold"},
        {hugeNodes.Bytes(), true, -1,
         "Archive '/sections.bin' lists 268435456 nodes, more than its directory can hold"},
        // A list cut short cannot fit either: the section is complete when it is parsed.
        {cutBlocks.Bytes(), false, -1,
         "Archive '/sections.bin' lists 2 blocks, more than its block info can hold"},
        {cutNodes.Bytes(), true, -1,
         "Archive '/sections.bin' lists 1 nodes, more than its directory can hold"},
        {pathCut.Bytes(), true, 1, nullptr},
        {std::string(10, '\0'), false, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        FileAccessor file;
        ASSERT_TRUE(OpenRead(file, "/sections.bin", c.bytes));
        ArchiveBlocksInfo info;
        ArchiveDirectory directory;
        const int status = c.directory ? ReadArchiveDirectory(file, ArchiveStorageHeader(), directory)
                                       : ReadArchiveBlocksInfo(file, info);
        EXPECT_EQ(status, c.status) << c.bytes.size();
        EXPECT_LE(info.blocks.size(), 2u);
        EXPECT_LE(directory.size(), 1u);
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
        {
            EXPECT_EQ(entries[0].message, c.message);
        }
    }
}

TEST_F(ArchiveStorageFormat, NodePathsMustBeRelativeAndUnique)
{
    struct Case
    {
        std::vector<std::string> paths;
        const char* message; // null: accepted
    };
    const std::string longest(kArchiveMaxPathLength, 'p');
    const Case cases[] = {
        {{"a/b.assets", "a", ".hidden", "a..b/...", longest}, nullptr},
        {{"ok", ""}, "Archive '/dir.bin' holds the invalid node path ''"},
        {{"/etc/passwd"}, "Archive '/dir.bin' holds the invalid node path '/etc/passwd'"},
        {{"a/../../b"}, "Archive '/dir.bin' holds the invalid node path 'a/../../b'"},
        {{".."}, "Archive '/dir.bin' holds the invalid node path '..'"},
        {{"a/./b"}, "Archive '/dir.bin' holds the invalid node path 'a/./b'"},
        {{"a/."}, "Archive '/dir.bin' holds the invalid node path 'a/.'"},
        {{"a\\b"}, "Archive '/dir.bin' holds the invalid node path 'a\\b'"},
        {{"x", "y", "x"}, "Archive '/dir.bin' holds the node path 'x' twice"},
        {{longest + "p"}, "Archive '/dir.bin' holds a node path longer than 1039 characters"},
    };
    for (const Case& c : cases)
    {
        ArchiveBytes b;
        b.U32(static_cast<std::uint32_t>(c.paths.size()));
        for (size_t i = 0; i < c.paths.size(); ++i)
            b.U64(i * 10).U64(10).U32(0).Str(c.paths[i]);
        LogCapture capture;
        FileAccessor file;
        ASSERT_TRUE(OpenRead(file, "/dir.bin", b.Bytes()));
        ArchiveDirectory directory;
        EXPECT_EQ(ReadArchiveDirectory(file, ArchiveStorageHeader(), directory),
                  c.message != nullptr ? -1 : 0)
            << c.paths.back();
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), c.message != nullptr ? 1u : 0u) << c.paths.back();
        if (c.message != nullptr)
        {
            EXPECT_EQ(entries[0].message, c.message);
            EXPECT_EQ(entries[0].mode, kLogModeError);
        }
    }
}

TEST_F(ArchiveStorageFormat, SectionPositionsFollowTheLayoutFlags)
{
    struct Case
    {
        const char* signature;
        std::uint32_t flags;
        std::uint64_t size;
        std::uint64_t infoPosition, dataPosition, bytesNeeded; // H: header size added below
        bool addHeaderToInfo, addHeaderToData, addHeaderToNeeded;
    };
    const std::uint32_t info = 100;
    const Case cases[] = {
        {"MoxelFS", 0x40, 5000, 0, info, info, true, true, true},
        {"MoxelFS", 0xC0, 5000, 5000 - info, 0, 5000, false, true, false},
        {"MoxelFS", 0xC0, 0, kArchivePositionUnknown, 0, 0, false, true, false},
        {"MoxelRaw", 0, 0, 9, info, info, false, false, false},
        {"MoxelWeb", 0, 0, 9, info, info, false, false, false},
        {"MoxelArchive", 0x40, 0, 9, info, info, false, false, false},
    };
    for (const Case& c : cases)
    {
        ArchiveStorageHeader header;
        header.signature = c.signature;
        header.flags = c.flags;
        header.size = c.size;
        header.compressedBlocksInfoSize = info;
        header.uncompressedBlocksInfoSize = info;
        const std::uint64_t h = GetArchiveHeaderSize(header);
        EXPECT_EQ(GetArchiveBlocksInfoPosition(header), c.infoPosition + (c.addHeaderToInfo ? h : 0))
            << c.signature;
        EXPECT_EQ(GetArchiveDataPosition(header), c.dataPosition + (c.addHeaderToData ? h : 0))
            << c.signature;
        EXPECT_EQ(GetArchiveBytesNeeded(header), c.bytesNeeded + (c.addHeaderToNeeded ? h : 0))
            << c.signature;
    }
}
} // namespace
