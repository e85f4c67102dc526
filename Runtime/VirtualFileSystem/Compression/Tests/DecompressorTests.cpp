#include <gtest/gtest.h>

#include <algorithm>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"
#include "Runtime/VirtualFileSystem/Compression/LZ4Compressor.h"
#include "Runtime/VirtualFileSystem/Compression/LZ4Decompressor.h"
#include "Runtime/VirtualFileSystem/Compression/LZMADecompressor.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"

namespace
{
using testtools::Bytes;

std::vector<Bytes> SampleInputs()
{
    Bytes mixed = testtools::RepetitiveText(60000);
    const Bytes noise = testtools::NoiseBytes(20000, 5);
    mixed.insert(mixed.begin() + 30000, noise.begin(), noise.end());
    return {Bytes{'x'}, testtools::RepetitiveText(1 << 20), testtools::NoiseBytes(70000, 3), mixed};
}

// A raw LZMA block without the end marker (liblzma's LZMA1 encoder with the extended options),
// as archive writers that store the decoded size elsewhere make them.
Bytes MakeLZMABlockWithoutEndMarker(const Bytes& input)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.ext_flags = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes block(5);
    lzma_filter propertyFilter = {LZMA_FILTER_LZMA1, &options};
    EXPECT_EQ(lzma_properties_encode(&propertyFilter, block.data()), LZMA_OK);
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
    Bytes out(input.size() + input.size() / 2 + 1024);
    stream.next_in = input.data();
    stream.avail_in = input.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(stream.total_out);
    lzma_end(&stream);
    block.insert(block.end(), out.begin(), out.end());
    return block;
}

struct DecoderDeleter
{
    void operator()(Decompressor* decompressor) const { MOXEL_DELETE(decompressor, kMemFile); }
};
using DecoderPtr = std::unique_ptr<Decompressor, DecoderDeleter>;

DecoderPtr MakeDecoder(int type)
{
    return DecoderPtr(CreateDecompressor(type, kMemFile));
}

bool DecodeBlock(Decompressor& decoder, const Bytes& block, size_t decodedSize, Bytes& out,
                 std::uint64_t* consumed = nullptr)
{
    out.assign(decodedSize, 0);
    std::uint64_t sourceSize = block.size();
    std::uint64_t destinationSize = decodedSize;
    if (!decoder.DecompressBlock(block.data(), &sourceSize, out.data(), &destinationSize))
        return false;
    out.resize(destinationSize);
    if (consumed != nullptr)
        *consumed = sourceSize;
    return true;
}

// Decodes a whole stream in windows of windowSize bytes fed with input pieces of at most
// pieceSize bytes, the way the archive reader drives it; finish goes with the last piece of
// the last window.
bool DecodeStream(Decompressor& decoder, void*& state, const Bytes& block, size_t decodedSize,
                  size_t pieceSize, size_t windowSize, Bytes& out)
{
    if (!decoder.CreateStreamState(&state, decodedSize))
        return false;
    out.assign(decodedSize, 0);
    size_t in = 0;
    size_t produced = 0;
    while (produced < decodedSize)
    {
        const size_t windowEnd = std::min(decodedSize, produced + windowSize);
        while (produced < windowEnd)
        {
            const size_t piece = std::min(pieceSize, block.size() - in);
            const bool finish = in + piece == block.size() && windowEnd == decodedSize;
            std::uint64_t sourceSize = piece;
            std::uint64_t destinationSize = windowEnd - produced;
            if (!decoder.DecompressStream(state, block.data() + in, &sourceSize, out.data() + produced,
                                          &destinationSize, finish))
                return false;
            if (sourceSize == 0 && destinationSize == 0)
                return false; // no progress: input exhausted
            in += sourceSize;
            produced += destinationSize;
        }
    }
    return true;
}

size_t FileLabelBytes()
{
    return GetMemoryManager().GetAllocator(kMemFile)->GetAllocatedMemorySize();
}

TEST(Decompressor, FactoryMakesTheCodecOfEachType)
{
    struct Case
    {
        int type;
        int expectedType; // -1: no codec
        bool reported;
    };
    const Case cases[] = {{0, -1, false}, {1, 1, false},  {2, 2, false}, {3, 2, false},
                          {4, -1, true},  {-1, -1, true}, {63, -1, true}};
    for (const Case& c : cases)
    {
        LogCapture capture;
        DecoderPtr decoder = MakeDecoder(c.type);
        EXPECT_EQ(decoder != nullptr, c.expectedType >= 0) << c.type;
        if (decoder != nullptr)
        {
            EXPECT_EQ(decoder->GetCompressionType(), c.expectedType) << c.type;
        }
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), c.reported ? 1u : 0u) << c.type;
        if (c.reported)
        {
            EXPECT_EQ(entries[0].message, "Decompressing this format (" + std::to_string(c.type) +
                                              ") is not supported on this platform.");
            EXPECT_EQ(entries[0].mode, kLogModeError);
        }
    }
}

TEST(LZMADecompressor, BlocksMadeByXzDecode)
{
    ASSERT_TRUE(testtools::HasTool("xz")) << "the xz tool is required (install-dependencies.sh)";
    LZMADecompressor decoder;
    for (const Bytes& input : SampleInputs())
    {
        Bytes block;
        ASSERT_TRUE(testtools::MakeLZMABlockWithXz(input, block)) << input.size();
        Bytes out;
        std::uint64_t consumed = 0;
        ASSERT_TRUE(DecodeBlock(decoder, block, input.size(), out, &consumed)) << input.size();
        EXPECT_EQ(out, input);
        // The properties count as consumed; the optional end marker may be left unread.
        EXPECT_GT(consumed, LZMADecompressor::kPropertiesSize);
        EXPECT_LE(consumed, block.size());
    }
}

TEST(LZMADecompressor, BlocksWithoutEndMarkerDecode)
{
    LZMADecompressor decoder;
    const Bytes input = testtools::RepetitiveText(300000);
    const Bytes block = MakeLZMABlockWithoutEndMarker(input);
    Bytes out;
    std::uint64_t consumed = 0;
    ASSERT_TRUE(DecodeBlock(decoder, block, input.size(), out, &consumed));
    EXPECT_EQ(out, input);
    EXPECT_EQ(consumed, block.size());

    void* state = nullptr;
    ASSERT_TRUE(DecodeStream(decoder, state, block, input.size(), 4096, 65536, out));
    EXPECT_EQ(out, input);
    decoder.DestroyStreamState(state);
}

TEST(LZMADecompressor, TruncatedOrShortInputFails)
{
    ASSERT_TRUE(testtools::HasTool("xz"));
    LZMADecompressor decoder;
    const Bytes input = testtools::NoiseBytes(50000, 11);
    Bytes block;
    ASSERT_TRUE(testtools::MakeLZMABlockWithXz(input, block));
    Bytes out;
    const size_t cuts[] = {0, 4, 5, 6, block.size() / 2, block.size() - 10};
    for (size_t cut : cuts)
    {
        const Bytes truncated(block.begin(), block.begin() + static_cast<long>(cut));
        EXPECT_FALSE(DecodeBlock(decoder, truncated, input.size(), out)) << cut;
    }
    // Streamed: the last input of the stream cannot fill the last window.
    const Bytes truncated(block.begin(), block.begin() + static_cast<long>(block.size() / 2));
    void* state = nullptr;
    EXPECT_FALSE(DecodeStream(decoder, state, truncated, input.size(), 1000, 65536, out));
    decoder.DestroyStreamState(state);
    // Bad properties (lc above 8) are refused.
    Bytes bad = block;
    bad[0] = 225;
    EXPECT_FALSE(DecodeBlock(decoder, bad, input.size(), out));
}

TEST(LZMADecompressor, StreamDecodesInWindowsAndResets)
{
    ASSERT_TRUE(testtools::HasTool("xz"));
    LZMADecompressor decoder;
    const Bytes first = testtools::RepetitiveText(200000);
    const Bytes second = testtools::NoiseBytes(90000, 2);
    Bytes firstBlock, secondBlock;
    ASSERT_TRUE(testtools::MakeLZMABlockWithXz(first, firstBlock));
    ASSERT_TRUE(testtools::MakeLZMABlockWithXz(second, secondBlock, "-1"));

    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStreamState(&state, first.size()));
    ASSERT_NE(state, nullptr);
    // Fewer than the 5 property bytes: nothing consumed. Exactly 5: properties read, nothing made.
    unsigned char window[256];
    std::uint64_t sourceSize = 4;
    std::uint64_t destinationSize = sizeof(window);
    EXPECT_FALSE(
        decoder.DecompressStream(state, firstBlock.data(), &sourceSize, window, &destinationSize, false));
    sourceSize = 5;
    destinationSize = sizeof(window);
    ASSERT_TRUE(
        decoder.DecompressStream(state, firstBlock.data(), &sourceSize, window, &destinationSize, false));
    EXPECT_EQ(sourceSize, 5u);
    EXPECT_EQ(destinationSize, 0u);

    // The same state, reset, decodes whole streams with odd piece and window sizes.
    Bytes out;
    ASSERT_TRUE(DecodeStream(decoder, state, firstBlock, first.size(), 7, 1000, out));
    EXPECT_EQ(out, first);
    ASSERT_TRUE(DecodeStream(decoder, state, secondBlock, second.size(), 65536, 65536, out));
    EXPECT_EQ(out, second);
    void* const reused = state;
    ASSERT_TRUE(DecodeStream(decoder, state, firstBlock, first.size(), 65536, 300000, out));
    EXPECT_EQ(out, first);
    EXPECT_EQ(state, reused);
    decoder.DestroyStreamState(state);
    decoder.DestroyStreamState(nullptr);

    sourceSize = 5;
    destinationSize = 0;
    EXPECT_FALSE(
        decoder.DecompressStream(nullptr, firstBlock.data(), &sourceSize, window, &destinationSize, false));
}

TEST(LZMADecompressor, HugeDictionaryInThePropertiesIsLimitedToTheDecodedSize)
{
    ASSERT_TRUE(testtools::HasTool("xz"));
    LZMADecompressor decoder;
    const Bytes input = testtools::RepetitiveText(20000);
    Bytes block;
    ASSERT_TRUE(testtools::MakeLZMABlockWithXz(input, block));
    // Dictionary size 0xFFFFFFFF: a decoder that believed it would reserve 4 GiB.
    for (int i = 1; i < 5; ++i)
        block[static_cast<size_t>(i)] = 0xFF;

    Bytes out;
    ASSERT_TRUE(DecodeBlock(decoder, block, input.size(), out));
    EXPECT_EQ(out, input);

    // A stream state holds its decoder between calls: measure what it keeps.
    const size_t before = FileLabelBytes();
    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStreamState(&state, input.size()));
    std::uint64_t sourceSize = block.size();
    std::uint64_t destinationSize = 100;
    ASSERT_TRUE(
        decoder.DecompressStream(state, block.data(), &sourceSize, out.data(), &destinationSize, false));
    EXPECT_EQ(destinationSize, 100u);
    EXPECT_LT(FileLabelBytes() - before, size_t(1) << 20);
    decoder.DestroyStreamState(state);
    EXPECT_EQ(FileLabelBytes(), before);

    // A block given no room decodes nothing and reserves no dictionary for it.
    const size_t peakBefore = GetMemoryManager().GetAllocator(kMemFile)->GetPeakAllocatedMemorySize();
    sourceSize = block.size();
    destinationSize = 0;
    EXPECT_TRUE(decoder.DecompressBlock(block.data(), &sourceSize, out.data(), &destinationSize));
    EXPECT_EQ(destinationSize, 0u);
    EXPECT_LE(GetMemoryManager().GetAllocator(kMemFile)->GetPeakAllocatedMemorySize(),
              std::max(peakBefore, before + (size_t(1) << 20)));

    // A stream of unknown decoded size gets at most the strongest preset's 64 MiB.
    state = nullptr;
    ASSERT_TRUE(decoder.CreateStreamState(&state, 0));
    sourceSize = block.size();
    destinationSize = 100;
    ASSERT_TRUE(
        decoder.DecompressStream(state, block.data(), &sourceSize, out.data(), &destinationSize, false));
    EXPECT_LE(FileLabelBytes() - before, (size_t(64) << 20) + (size_t(1) << 20));
    decoder.DestroyStreamState(state);
}

TEST(LZ4Decompressor, BlocksMadeByTheLZ4ToolAndLibraryDecode)
{
    ASSERT_TRUE(testtools::HasTool("lz4")) << "the lz4 tool is required (install-dependencies.sh)";
    DecoderPtr lz4 = MakeDecoder(kCompressionLZ4);
    DecoderPtr lz4hc = MakeDecoder(kCompressionLZ4HC);
    ASSERT_NE(lz4, nullptr);
    ASSERT_NE(lz4hc, nullptr);
    LZ4Compressor compressor;
    for (const Bytes& input : SampleInputs())
    {
        std::vector<Bytes> blocks(4);
        ASSERT_TRUE(testtools::MakeLZ4BlockWithTool(input, blocks[0], "-1")) << input.size();
        ASSERT_TRUE(testtools::MakeLZ4BlockWithTool(input, blocks[1], "-9")) << input.size(); // HC
        // The library's high-compression encoder and our own compressor.
        blocks[2].resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(input.size()))));
        const int hcSize = LZ4_compress_HC(
            reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(blocks[2].data()),
            static_cast<int>(input.size()), static_cast<int>(blocks[2].size()), LZ4HC_CLEVEL_MAX);
        ASSERT_GT(hcSize, 0);
        blocks[2].resize(static_cast<size_t>(hcSize));
        blocks[3].resize(compressor.GetMaxCompressedSize(input.size()));
        std::uint64_t ourSize = blocks[3].size();
        ASSERT_TRUE(compressor.CompressBlock(input.data(), input.size(), blocks[3].data(), &ourSize, 5));
        blocks[3].resize(ourSize);

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            Decompressor& decoder = i % 2 == 0 ? *lz4 : *lz4hc;
            Bytes out;
            std::uint64_t consumed = 0;
            ASSERT_TRUE(DecodeBlock(decoder, blocks[i], input.size(), out, &consumed))
                << i << " " << input.size();
            EXPECT_EQ(out, input) << i;
            EXPECT_EQ(consumed, blocks[i].size());
        }
    }
}

TEST(LZ4Decompressor, BadInputAndLimitsFail)
{
    LZ4Decompressor decoder;
    LZ4Compressor compressor;
    const Bytes input = testtools::RepetitiveText(40000);
    Bytes block(compressor.GetMaxCompressedSize(input.size()));
    std::uint64_t size = block.size();
    ASSERT_TRUE(compressor.CompressBlock(input.data(), input.size(), block.data(), &size, 5));
    block.resize(size);

    Bytes out;
    const Bytes truncated(block.begin(), block.begin() + static_cast<long>(block.size() / 2));
    EXPECT_FALSE(DecodeBlock(decoder, truncated, input.size(), out));
    EXPECT_FALSE(DecodeBlock(decoder, block, input.size() - 1, out)); // capacity too small

    // A failed block counts nothing as produced (LZ4 itself answers with a negative count).
    const Bytes empty;
    for (const Bytes* bad : {&truncated, &empty})
    {
        std::uint64_t badSourceSize = bad->size();
        std::uint64_t produced = input.size();
        out.assign(input.size(), 0);
        EXPECT_FALSE(decoder.DecompressBlock(bad->data(), &badSourceSize, out.data(), &produced));
        EXPECT_EQ(produced, 0u);
    }

    // Sizes beyond LZ4's limit leave both sizes untouched.
    std::uint64_t sourceSize = 0x7FFFFFFF;
    std::uint64_t destinationSize = 16;
    EXPECT_FALSE(decoder.DecompressBlock(block.data(), &sourceSize, out.data(), &destinationSize));
    EXPECT_EQ(sourceSize, 0x7FFFFFFFu);
    EXPECT_EQ(destinationSize, 16u);

    void* state = nullptr;
    EXPECT_FALSE(decoder.CreateStreamState(&state, 100));
    sourceSize = block.size();
    destinationSize = out.size();
    EXPECT_FALSE(
        decoder.DecompressStream(state, block.data(), &sourceSize, out.data(), &destinationSize, true));
}
} // namespace
