#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <lz4.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Compression/LZ4Compressor.h"

namespace
{
using Bytes = std::vector<char>;

Bytes RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (char& b : bytes)
        b = static_cast<char>(generator());
    return bytes;
}

Bytes RepetitiveText(size_t size)
{
    static const char kLine[] = "The quick brown fox jumps over the lazy dog; 0123456789\n";
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = kLine[i % (sizeof(kLine) - 1)];
    return bytes;
}

// Sample blocks: empty, tiny, compressible, incompressible, and a mix.
std::vector<Bytes> SampleBlocks()
{
    std::vector<Bytes> blocks;
    blocks.push_back(Bytes());
    blocks.push_back(Bytes{'x'});
    blocks.push_back(RepetitiveText(1 << 20));
    blocks.push_back(RandomBytes(100000, 7));
    Bytes mixed = RepetitiveText(50000);
    const Bytes noise = RandomBytes(30000, 9);
    mixed.insert(mixed.begin() + 20000, noise.begin(), noise.end());
    blocks.push_back(mixed);
    return blocks;
}

Bytes CompressBlock(Compressor& compressor, const Bytes& source)
{
    const std::uint64_t bound = compressor.GetMaxCompressedSize(source.size());
    Bytes destination(static_cast<size_t>(bound));
    std::uint64_t size = destination.size();
    EXPECT_TRUE(compressor.CompressBlock(source.data(), source.size(), destination.data(), &size, 5));
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, destination.size());
    destination.resize(size);
    return destination;
}

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

// Decodes a block with the lz4 command-line tool: the block is wrapped in the tool's legacy
// frame (magic 0x184C2102, then each block's compressed size, little-endian), whose blocks are
// plain independent LZ4 blocks of at most 8 MiB.
bool DecodeWithTool(const Bytes& block, Bytes& decoded)
{
    const std::string input = TempPath("moxel-lz4-block");
    FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr)
        return false;
    const unsigned char header[8] = {0x02,
                                     0x21,
                                     0x4C,
                                     0x18,
                                     static_cast<unsigned char>(block.size()),
                                     static_cast<unsigned char>(block.size() >> 8),
                                     static_cast<unsigned char>(block.size() >> 16),
                                     static_cast<unsigned char>(block.size() >> 24)};
    std::fwrite(header, 1, sizeof(header), file);
    std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);

    const std::string command = "lz4 -d -c -q '" + input + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    decoded.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        decoded.insert(decoded.end(), buffer, buffer + got);
    const int status = pclose(pipe);
    std::remove(input.c_str());
    return status == 0;
}

TEST(LZ4Compressor, TypeBoundAndStreaming)
{
    LZ4Compressor compressor;
    EXPECT_EQ(compressor.GetCompressionType(), 2);
    const std::uint32_t sizes[] = {0, 1, 1000, 1 << 20, LZ4_MAX_INPUT_SIZE};
    for (std::uint32_t size : sizes)
        EXPECT_EQ(compressor.GetMaxCompressedSize(size),
                  static_cast<std::uint64_t>(LZ4_compressBound(static_cast<int>(size))))
            << size;
    // Sizes past LZ4's limit, also those whose low 32 bits alone would look small.
    const std::uint64_t tooLarge[] = {LZ4_MAX_INPUT_SIZE + 1ull, 0xFFFFFFFFull, 0x100000010ull};
    for (std::uint64_t size : tooLarge)
        EXPECT_EQ(compressor.GetMaxCompressedSize(size), 0u) << size;

    void* state = nullptr;
    EXPECT_FALSE(compressor.CreateStreamState(&state, 5));
    EXPECT_EQ(state, nullptr);
    char out[16];
    std::uint64_t sourceSize = 3;
    std::uint64_t size = sizeof(out);
    EXPECT_FALSE(compressor.CompressStream(state, "abc", &sourceSize, out, &size, true));
}

TEST(LZ4Compressor, BlocksDecodeWithTheLZ4Library)
{
    LZ4Compressor compressor;
    for (const Bytes& source : SampleBlocks())
    {
        const Bytes block = CompressBlock(compressor, source);
        Bytes decoded(source.size() + 1);
        const int size = LZ4_decompress_safe(block.data(), decoded.data(), static_cast<int>(block.size()),
                                             static_cast<int>(decoded.size()));
        ASSERT_EQ(size, static_cast<int>(source.size()));
        decoded.resize(static_cast<size_t>(size));
        EXPECT_EQ(decoded, source);
    }
    // Compressible data really is compressed.
    const Bytes text = RepetitiveText(1 << 20);
    EXPECT_LT(CompressBlock(compressor, text).size(), text.size() / 10);
}

TEST(LZ4Compressor, BlocksDecodeWithTheLZ4Tool)
{
    ASSERT_EQ(std::system("command -v lz4 > /dev/null"), 0)
        << "the lz4 tool is required (install-dependencies.sh)";
    LZ4Compressor compressor;
    for (const Bytes& source : SampleBlocks())
    {
        if (source.empty())
            continue;
        const Bytes block = CompressBlock(compressor, source);
        Bytes decoded;
        ASSERT_TRUE(DecodeWithTool(block, decoded)) << source.size();
        EXPECT_EQ(decoded, source) << source.size();
    }
}

TEST(LZ4Compressor, TooSmallADestinationFails)
{
    LZ4Compressor compressor;
    const Bytes source = RandomBytes(4096, 3);
    char tiny[1];
    std::uint64_t size = sizeof(tiny);
    EXPECT_FALSE(compressor.CompressBlock(source.data(), source.size(), tiny, &size, 5));
    EXPECT_EQ(size, 0u);

    // One byte short of what incompressible data needs.
    const Bytes exact = CompressBlock(compressor, source);
    Bytes destination(exact.size() - 1);
    size = destination.size();
    EXPECT_FALSE(compressor.CompressBlock(source.data(), source.size(), destination.data(), &size, 5));
    EXPECT_EQ(size, 0u);
}

TEST(LZ4Compressor, RefusesSizesBeyondTheBlockLimit)
{
    LZ4Compressor compressor;
    const Bytes source = RepetitiveText(100);
    Bytes destination(1024);
    std::uint64_t size = 0x7FFFFFFF;
    EXPECT_FALSE(compressor.CompressBlock(source.data(), source.size(), destination.data(), &size, 5));
    EXPECT_EQ(size, 0x7FFFFFFFu);

    // The source size is checked before anything is read from it.
    size = destination.size();
    EXPECT_FALSE(compressor.CompressBlock(source.data(), 0x7FFFFFFFull, destination.data(), &size, 5));
    EXPECT_EQ(size, destination.size());
}

TEST(LZ4Compressor, OneObjectServesSeveralThreads)
{
    LZ4Compressor compressor;
    const Bytes source = RepetitiveText(200000);
    const Bytes expected = CompressBlock(compressor, source);
    std::vector<std::thread> threads;
    std::vector<int> matches(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 5; ++round)
                {
                    Bytes destination(expected.size() + 64);
                    std::uint64_t size = destination.size();
                    if (compressor.CompressBlock(source.data(), source.size(), destination.data(), &size,
                                                 5) &&
                        Bytes(destination.begin(), destination.begin() + static_cast<long>(size)) == expected)
                        ++matches[t];
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : matches)
        EXPECT_EQ(count, 5);
}

TEST(Compressor, CreateCompressorByType)
{
    {
        LogCapture capture;
        EXPECT_EQ(CreateCompressor(kCompressionNone, kMemFile), nullptr);
        EXPECT_TRUE(capture.Entries().empty());
    }

    Compressor* compressor = CreateCompressor(kCompressionLZ4, kMemFile);
    ASSERT_NE(compressor, nullptr);
    EXPECT_EQ(compressor->GetCompressionType(), kCompressionLZ4);
    const Bytes block = CompressBlock(*compressor, RepetitiveText(1000));
    EXPECT_FALSE(block.empty());
    MOXEL_DELETE(compressor, kMemFile);

    const int unsupported[] = {kCompressionLZMA, kCompressionLZ4HC, 4, -1};
    for (int type : unsupported)
    {
        LogCapture capture;
        EXPECT_EQ(CreateCompressor(type, kMemFile), nullptr) << type;
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u) << type;
        EXPECT_EQ(entries[0].message, "Compressing this format (" + std::to_string(type) +
                                          ") is not supported on this platform.");
        EXPECT_EQ(entries[0].mode, kLogModeError);
    }
}
} // namespace
