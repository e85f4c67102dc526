#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/Tests/ArchiveReaderTestArchives.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

using namespace archivetest;

namespace
{
const char* const kPath = "/data/test.archive";

struct ReaderHolder
{
    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    ~ReaderHolder() { reader->Release(); }
    ArchiveStorageReader* operator->() const { return reader; }
};

std::string ReadRange(ArchiveStorageReader& reader, std::uint64_t position, std::uint64_t size,
                      bool* ok = nullptr)
{
    std::string out(size, '\0');
    std::uint64_t read = 0;
    const bool result = reader.Read(position, size, out.data(), &read);
    if (ok != nullptr)
        *ok = result;
    out.resize(result ? read : 0);
    return out;
}

bool HasMessage(const LogCapture& log, const std::string& part)
{
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.message.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Three blocks of one kind with sizes that make reads cross block and window borders.
TestArchive ArchiveOfKind(int type, bool streamed)
{
    TestArchive archive;
    archive.blocks.push_back({MakePayload(70000, 1), type, streamed, ""});
    archive.blocks.push_back({MakePayload(1000, 2), type, streamed, ""});
    archive.blocks.push_back({MakePayload(150000, 3), type, streamed, ""});
    archive.nodes.push_back({0, 70500, "first.bin"});
    archive.nodes.push_back({70500, 150500, "folder/second.bin"});
    return archive;
}
} // namespace

class ArchiveStorageReaderTest : public ArchiveFixture
{
protected:
    void PutArchive(const std::string& bytes) { Put(kPath, bytes); }
};

struct BlockKindCase
{
    const char* name;
    int type;
    bool streamed;
    int infoType;
    bool infoAtEnd;
};

TEST_F(ArchiveStorageReaderTest, EveryBlockKindReadsBackByteForByte)
{
    const BlockKindCase cases[] = {
        {"stored", kCompressionNone, false, kCompressionNone, false},
        {"stored streamed", kCompressionNone, true, kCompressionLZ4, true},
        {"LZ4", kCompressionLZ4, false, kCompressionLZ4, false},
        {"LZ4HC", kCompressionLZ4HC, false, kCompressionNone, true},
        {"LZMA", kCompressionLZMA, false, kCompressionLZMA, false},
        {"streamed LZMA", kCompressionLZMA, true, kCompressionLZMA, true},
    };
    for (const BlockKindCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestArchive archive = ArchiveOfKind(c.type, c.streamed);
        archive.blocksInfoType = c.infoType;
        archive.blocksInfoAtEnd = c.infoAtEnd;
        PutArchive(archive.Build());
        const std::string stream = archive.Stream();

        ReaderHolder reader;
        ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);
        EXPECT_TRUE(reader->IsDirectoryRead());
        ASSERT_EQ(reader->GetDirectory().size(), 2u);
        EXPECT_EQ(reader->GetUncompressedSize(), stream.size());
        EXPECT_EQ(reader->HasStreamedCompressedBlocks(), c.streamed && c.type != kCompressionNone);

        // Forward in uneven pieces that cross block and window borders.
        std::string forward;
        for (std::uint64_t position = 0; position < stream.size();)
        {
            const std::string piece = ReadRange(*reader.reader, position, 30011);
            ASSERT_FALSE(piece.empty()) << position;
            forward += piece;
            position += piece.size();
        }
        EXPECT_TRUE(forward == stream);

        // One read over all three blocks, then backwards from the end.
        EXPECT_TRUE(ReadRange(*reader.reader, 69990, 1100) == stream.substr(69990, 1100));
        for (std::uint64_t position : {200000ull, 140000ull, 71000ull, 65530ull, 5ull})
        {
            SCOPED_TRACE(position);
            EXPECT_TRUE(ReadRange(*reader.reader, position, 777) == stream.substr(position, 777));
        }
        reader->Close();
        EXPECT_EQ(reader->GetOpenCount(), 0);
        EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    }
}

TEST_F(ArchiveStorageReaderTest, ReadsAtTheEndAndOfNothing)
{
    TestArchive archive = ArchiveOfKind(kCompressionLZ4, false);
    PutArchive(archive.Build());
    ReaderHolder reader;
    ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);
    const std::uint64_t end = reader->GetUncompressedSize();
    char byte = 0;
    std::uint64_t read = 99;
    EXPECT_FALSE(reader->Read(end, 1, &byte, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(reader->Read(end + 100, 1, &byte, &read));
    EXPECT_TRUE(reader->Read(10, 0, &byte, &read));
    EXPECT_EQ(read, 0u);
    // A read running past the end stops at it.
    EXPECT_EQ(ReadRange(*reader.reader, end - 10, 100).size(), 10u);
    reader->Close();
}

TEST_F(ArchiveStorageReaderTest, ArchiveAtAnOffsetInsideALargerFile)
{
    TestArchive archive = ArchiveOfKind(kCompressionLZMA, true);
    PutArchive(std::string(1234, 'x') + archive.Build() + "trailing bytes");
    ReaderHolder reader;
    ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 1234), 0);
    EXPECT_TRUE(ReadRange(*reader.reader, 100000, 5000) == archive.Stream().substr(100000, 5000));
    reader->Close();
}

TEST_F(ArchiveStorageReaderTest, StoredBlockWithACodecTypeIsCopied)
{
    TestArchive archive;
    const std::string bytes = MakePayload(5000, 9);
    // Equal sizes mean stored, even for an LZMA block: the bytes are not LZMA data at all.
    archive.blocks.push_back({bytes, kCompressionLZMA, false, bytes});
    archive.nodes.push_back({0, 5000, "a"});
    PutArchive(archive.Build());
    ReaderHolder reader;
    ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);
    EXPECT_TRUE(ReadRange(*reader.reader, 0, 5000) == bytes);
    reader->Close();
}

TEST_F(ArchiveStorageReaderTest, HugeDictionaryInLZMAPropertiesIsBoundedByTheBlock)
{
    TestArchive archive;
    const std::string bytes = MakePayload(40000, 4);
    for (bool streamed : {false, true})
        archive.blocks.push_back({bytes, kCompressionLZMA, streamed, CompressLZMA(bytes, 0xFFFFFFFFu)});
    PutArchive(archive.Build());
    ReaderHolder reader;
    ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);
    EXPECT_TRUE(ReadRange(*reader.reader, 0, 80000) == bytes + bytes);
    reader->Close();
}

// A read that wants a whole block nobody has cached is decoded straight into the caller's buffer;
// only reads of part of a block fill cache entries, and a whole read then copies from the entry.
TEST_F(ArchiveStorageReaderTest, WholeBlockReadsSkipTheCacheUnlessTheBlockIsCached)
{
    for (int type : {kCompressionLZ4, kCompressionLZMA})
    {
        SCOPED_TRACE(type);
        TestArchive archive = ArchiveOfKind(type, false);
        PutArchive(archive.Build());
        const std::string stream = archive.Stream();
        ReaderHolder reader;
        ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);
        const std::uint64_t starts[] = {0, 70000, 71000, 221000};
        for (int block = 0; block < 3; ++block)
        {
            const std::uint64_t size = starts[block + 1] - starts[block];
            EXPECT_TRUE(ReadRange(*reader.reader, starts[block], size) == stream.substr(starts[block], size));
        }
        EXPECT_EQ(reader->GetCachedBlockCount(), 0u);

        EXPECT_TRUE(ReadRange(*reader.reader, 100, 1000) == stream.substr(100, 1000));
        EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
        EXPECT_TRUE(ReadRange(*reader.reader, 0, 70000) == stream.substr(0, 70000));
        // One read over all three blocks: the cached first, the others decoded into place.
        EXPECT_TRUE(ReadRange(*reader.reader, 0, stream.size()) == stream);
        EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
        reader->Close();
    }
}

TEST_F(ArchiveStorageReaderTest, ThreadsShareTheCacheAndStreamedBlocksGetTheirOwnEntries)
{
    TestArchive archive;
    archive.blocks.push_back({MakePayload(300000, 5), kCompressionLZMA, true, ""});
    for (int i = 0; i < 4; ++i)
        archive.blocks.push_back({MakePayload(40000, 10 + i), kCompressionLZ4, false, ""});
    PutArchive(archive.Build());
    const std::string stream = archive.Stream();
    ReaderHolder reader;
    ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);

    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // Threads 0 and 1 read two parts of the streamed block, 2 and 3 the LZ4 blocks.
                const std::uint64_t start = t == 0 ? 0 : t == 1 ? 150000 : 300000 + (t - 2) * 20000;
                for (int round = 0; round < 3; ++round)
                {
                    for (std::uint64_t offset = 0; offset < 120000; offset += 9000)
                    {
                        const std::uint64_t position = start + offset;
                        if (ReadRange(*reader.reader, position, 4096) != stream.substr(position, 4096))
                            ++mismatches[t];
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(mismatches[t], 0) << t;
    reader->Close();
}

TEST_F(ArchiveStorageReaderTest, CorruptBlockFailsItsReadAndTheReaderStaysUsable)
{
    TestArchive archive = ArchiveOfKind(kCompressionLZ4, false);
    std::string bytes = archive.Build();
    // Spoil the middle block's LZ4 data: a literal length that runs past the input.
    const size_t dataStart = bytes.size() - archive.blocks[2].stored.size() - archive.blocks[1].stored.size();
    std::memset(bytes.data() + dataStart, 0xFF, 16);
    PutArchive(bytes);
    ReaderHolder reader;
    ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);
    bool ok = true;
    ReadRange(*reader.reader, 70100, 10, &ok);
    EXPECT_FALSE(ok);
    // The same block read whole, decoded into the caller's buffer: refused the same way.
    std::string whole(1000, '\0');
    std::uint64_t read = 99;
    EXPECT_FALSE(reader->Read(70000, whole.size(), whole.data(), &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(ReadRange(*reader.reader, 100, 1000) == archive.Stream().substr(100, 1000));
    EXPECT_TRUE(ReadRange(*reader.reader, 80000, 1000) == archive.Stream().substr(80000, 1000));

    // A streamed LZMA block cut short: every byte there was read, so the decoding fails.
    TestArchive cut;
    cut.blocks.push_back({MakePayload(200000, 6), kCompressionLZMA, true, ""});
    cut.blocks[0].stored = CompressLZMA(cut.blocks[0].data);
    cut.blocks[0].stored.resize(cut.blocks[0].stored.size() / 2);
    PutArchive(cut.Build());
    ReaderHolder cutReader;
    ASSERT_EQ(cutReader->ReadHeader(FileEntry(kPath), 0), 0);
    ReadRange(*cutReader.reader, 190000, 100, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ReadRange(*cutReader.reader, 0, 100) == cut.blocks[0].data.substr(0, 100));
    reader->Close();
    cutReader->Close();
}

TEST_F(ArchiveStorageReaderTest, TruncatedArchivesAreShortReadsWithoutCrashing)
{
    TestArchive archive = ArchiveOfKind(kCompressionLZ4, false);
    archive.blocksInfoType = kCompressionLZ4;
    const std::string bytes = archive.Build();
    for (size_t length :
         {size_t(0), size_t(5), size_t(30), size_t(60), size_t(100), bytes.size() - 50000, bytes.size() - 1})
    {
        SCOPED_TRACE(length);
        PutArchive(bytes.substr(0, length));
        ReaderHolder reader;
        const int status = reader->ReadHeader(FileEntry(kPath), 0);
        if (status != 0)
        {
            EXPECT_EQ(reader->GetOpenCount(), 0);
            continue;
        }
        // The header is complete: blocks whose bytes are missing read nothing.
        std::string out(archive.Stream().size(), '\0');
        std::uint64_t read = 0;
        reader->Read(0, out.size(), out.data(), &read);
        EXPECT_LT(read, out.size());
        EXPECT_TRUE(out.substr(0, read) == archive.Stream().substr(0, read));
        reader->Close();
    }
}

struct RefusedCase
{
    const char* name;
    TestArchive archive;
    const char* message;
};

TEST_F(ArchiveStorageReaderTest, ImpossibleSizesAndRangesAreRefusedWithAMessage)
{
    std::vector<RefusedCase> cases;
    {
        RefusedCase c{"node past the data", ArchiveOfKind(kCompressionLZ4, false), "outside its"};
        c.archive.nodes.push_back({220000, 2000, "late"});
        cases.push_back(c);
    }
    {
        RefusedCase c{"node range that wraps", ArchiveOfKind(kCompressionNone, false), "outside its"};
        c.archive.nodes.push_back({~0ull - 10, 100, "wrap"});
        cases.push_back(c);
    }
    {
        RefusedCase c{"blocks past the archive size", ArchiveOfKind(kCompressionLZ4, false), "past its size"};
        c.archive.sizeOverride = 1000;
        cases.push_back(c);
    }
    {
        RefusedCase c{"huge block info", ArchiveOfKind(kCompressionLZ4, false), "declares a block info"};
        c.archive.blocksInfoType = kCompressionLZ4;
        c.archive.uncompressedInfoOverride = 0xF0000000u;
        cases.push_back(c);
    }
    {
        // A block that claims to decode to 4 GiB from a few bytes.
        RefusedCase c{"huge block", TestArchive(), "may decode to"};
        c.archive.blocks.push_back({std::string(10, 'a'), kCompressionLZ4, false, "", 0xFFFFFFFFu});
        cases.push_back(c);
    }
    for (RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PutArchive(c.archive.Build());
        LogCapture log;
        ReaderHolder reader;
        EXPECT_EQ(reader->ReadHeader(FileEntry(kPath), 0), -1);
        EXPECT_TRUE(HasMessage(log, c.message));
        EXPECT_TRUE(HasMessage(log, std::string("Unable to read header from archive file: ") + kPath));
        EXPECT_EQ(reader->GetOpenCount(), 0);
    }
}

TEST_F(ArchiveStorageReaderTest, MutatedArchivesNeverCrash)
{
    TestArchive archive;
    archive.blocks.push_back({MakePayload(3000, 1), kCompressionLZ4, false, ""});
    archive.blocks.push_back({MakePayload(900, 2), kCompressionLZMA, true, ""});
    archive.blocks.push_back({MakePayload(5000, 3), kCompressionLZMA, false, ""});
    archive.nodes.push_back({0, 8900, "all"});
    archive.blocksInfoType = kCompressionLZ4;
    const std::string original = archive.Build();
    std::uint32_t state = 12345;
    auto next = [&]
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    LogCapture log;
    std::vector<char> buffer(4096);
    for (int round = 0; round < 1000; ++round)
    {
        std::string bytes = original;
        const int edits = 1 + next() % 4;
        for (int e = 0; e < edits; ++e)
        {
            // Mostly the header and block info, sometimes the data.
            const size_t where = next() % 4 != 0 ? next() % 200 : next() % bytes.size();
            bytes[where] = static_cast<char>(next());
        }
        PutArchive(bytes);
        ReaderHolder reader;
        if (reader->ReadHeader(FileEntry(kPath), 0) != 0)
        {
            // A refused archive leaves its file closed.
            EXPECT_EQ(reader->GetOpenCount(), 0);
            continue;
        }
        for (std::uint64_t position = 0; position < reader->GetUncompressedSize() && position < 20000;
             position += 2000)
        {
            std::uint64_t read = ~0ull;
            reader->Read(position, buffer.size(), buffer.data(), &read);
            EXPECT_LE(read, buffer.size());
        }
        reader->Close();
    }
    // Refusals were reported, not just returned.
    EXPECT_TRUE(HasMessage(log, "Unable to read header from archive file"));
}

TEST_F(ArchiveStorageReaderTest, OpenCountsFailuresAndClosesOnce)
{
    LogCapture log;
    ReaderHolder reader;
    EXPECT_EQ(reader->ReadHeader(FileEntry("/data/missing.archive"), 0), -1);
    EXPECT_TRUE(HasMessage(log, "Unable to open archive file: /data/missing.archive"));
    EXPECT_EQ(reader->GetOpenCount(), 0);
    EXPECT_FALSE(reader->Open());
    EXPECT_EQ(reader->GetOpenCount(), 1);
    // A second user is not told the file is open when it is not.
    EXPECT_FALSE(reader->Open());
    reader->Close();
    reader->Close();
    EXPECT_EQ(reader->GetOpenCount(), 0);
    reader->Close();
    EXPECT_EQ(reader->GetOpenCount(), 0);

    // The file is opened again by the next user after the last close.
    TestArchive archive = ArchiveOfKind(kCompressionLZ4, false);
    PutArchive(archive.Build());
    ReaderHolder good;
    ASSERT_EQ(good->ReadHeader(FileEntry(kPath), 0), 0);
    good->Close();
    EXPECT_EQ(good->GetOpenCount(), 0);
    ASSERT_TRUE(good->Open());
    EXPECT_TRUE(ReadRange(*good.reader, 1, 100) == archive.Stream().substr(1, 100));
    good->Close();
}

TEST_F(ArchiveStorageReaderTest, UnknownSignatureIsReported)
{
    PutArchive(std::string("NotAnArchive") + std::string(100, '\0'));
    LogCapture log;
    ReaderHolder reader;
    EXPECT_EQ(reader->ReadHeader(FileEntry(kPath), 0), -1);
    EXPECT_TRUE(HasMessage(log, std::string("Unable to read header from archive file: ") + kPath));
}

TEST_F(ArchiveStorageReaderTest, FindAndListNodes)
{
    TestArchive archive;
    archive.blocks.push_back({MakePayload(100, 1), kCompressionNone, false, ""});
    // Not sorted: the listing must look at every node.
    for (const char* path :
         {"b/one.txt", "a/x", "b/.hidden", "b/CVS", "b/backup~", "b/old.TMP", "a/y", "b/two"})
        archive.nodes.push_back({0, 1, path});
    PutArchive(archive.Build());
    ReaderHolder reader;
    ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);
    ASSERT_NE(reader->FindNode("a/y"), nullptr);
    EXPECT_EQ(reader->FindNode("a/y")->path, "a/y");
    EXPECT_EQ(reader->FindNode("a"), nullptr);
    EXPECT_EQ(reader->FindNode("A/Y"), nullptr);

    struct ListCase
    {
        const char* prefix;
        std::uint32_t filter;
        std::vector<std::string> expected;
    };
    const ListCase cases[] = {
        {"b/", 0, {"b/one.txt", "b/.hidden", "b/CVS", "b/backup~", "b/old.TMP", "b/two"}},
        {"b/", kEnumSkipSpecialNames, {"b/one.txt", "b/old.TMP", "b/two"}},
        {"b/", kEnumSkipTempFiles, {"b/one.txt", "b/.hidden", "b/CVS", "b/backup~", "b/two"}},
        {"", kEnumSkipVisibleFiles, {}},
        {"a/", kEnumSkipHiddenFiles, {"a/x", "a/y"}},
    };
    for (const ListCase& c : cases)
    {
        SCOPED_TRACE(c.prefix);
        dynamic_array<DirectoryEntry> out(kMemTempAlloc);
        ASSERT_TRUE(reader->ListNodes(c.prefix, &out, c.filter));
        std::vector<std::string> paths;
        for (const DirectoryEntry& item : out)
        {
            paths.push_back(item.path);
            EXPECT_FALSE(item.isDirectory);
            EXPECT_FALSE(item.isHidden);
        }
        EXPECT_EQ(paths, c.expected);
    }
    EXPECT_FALSE(reader->ListNodes("", nullptr, 0));
    reader->Close();
}

TEST_F(ArchiveStorageReaderTest, ReadAheadSizeFollowsTheBlocks)
{
    struct Case
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes; // uncompressed, compressed
        std::uint32_t expected;
    };
    const Case cases[] = {
        {{}, 0u},
        // Largest compressed block 100000, smallest ratio 0.25.
        {{{200000, 100000}, {40000, 10000}}, 400000u},
        // Empty blocks neither divide by zero nor set the ratio.
        {{{0, 0}, {80000, 40000}}, 131072u},
    };
    for (const Case& c : cases)
    {
        TestArchive archive;
        for (const auto& size : c.sizes)
        {
            // Stored bytes of the given sizes; they are never read.
            archive.blocks.push_back(
                {std::string(size.first, 'a'), kCompressionLZ4, false, std::string(size.second, 'b')});
        }
        PutArchive(archive.Build());
        ReaderHolder reader;
        ASSERT_EQ(reader->ReadHeader(FileEntry(kPath), 0), 0);
        EXPECT_EQ(reader->GetReadAheadSize(), c.expected);
        reader->Close();
    }
}
