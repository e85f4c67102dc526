#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Runtime/Shaders/Tests/BinaryRecordWriter.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"

namespace
{
typedef std::vector<std::uint8_t> Bytes;

dynamic_array<std::uint32_t> Words(std::initializer_list<std::uint32_t> words)
{
    dynamic_array<std::uint32_t> array(kMemTempAlloc);
    for (std::uint32_t word : words)
        array.push_back(word);
    return array;
}

dynamic_array<std::uint8_t> ByteArray(const Bytes& bytes)
{
    dynamic_array<std::uint8_t> array(kMemTempAlloc);
    array.assign(bytes.data(), bytes.data() + bytes.size());
    return array;
}

std::vector<std::string> ErrorMessages(const LogCapture& capture)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : capture.Entries())
        if (entry.logType == kLogTypeError)
            messages.push_back(entry.message);
    return messages;
}

TEST(ShaderBlobTest, TheRendererChoosesItsPlatformsBlock)
{
    const struct
    {
        int renderer;
        std::vector<std::uint32_t> platforms;
        std::uint32_t index;
        const char* error; // null: none
    } cases[] = {
        {kGfxRendererOpenGLCore, {15, 18}, 0, nullptr},
        {kGfxRendererVulkan, {15, 18}, 1, nullptr},
        {kGfxRendererVulkan, {18, 18}, 0, nullptr},
        {kGfxRendererOpenGLES3x, {15, 18}, 0, "Desired shader compiler platform 9 is not available in shader blob"},
        {18, {4}, 0, nullptr}, // Direct3D 12 shares Direct3D 11's code
        {kGfxRendererNull, {7, 8}, 0, nullptr},
        {kGfxRendererOpenGL, {15}, 0, "Desired shader compiler platform 20 is not available in shader blob"},
        {-5, {15}, 0, "Desired shader compiler platform 20 is not available in shader blob"},
        {kGfxRendererCount, {15}, 0, "Desired shader compiler platform 20 is not available in shader blob"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        LogCapture capture;
        EXPECT_EQ(SelectShaderBlobPlatform(c.renderer, c.platforms.data(), c.platforms.size()), c.index);
        const std::vector<std::string> errors = ErrorMessages(capture);
        if (c.error == nullptr)
            EXPECT_TRUE(errors.empty());
        else
        {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
        }
    }
    EXPECT_EQ(GetShaderCompilerPlatform(kGfxRendererOpenGLCore), 15u);
    EXPECT_EQ(GetShaderCompilerPlatform(kGfxRendererVulkan), 18u);
    EXPECT_EQ(GetShaderCompilerPlatform(kGfxRendererCount), kShaderCompilerPlatformNone);
}

TEST(ShaderBlobTest, EntriesAreFoundOnlyInsideTheBlob)
{
    // N = 2: {offset 20, length 8} and {offset 28, length 0}, 28 bytes in all.
    BinaryRecordWriter writer;
    writer.Word(2).Word(20).Word(8).Word(28).Word(0).Word(0x11111111).Word(0x22222222);
    const dynamic_array<std::uint8_t> blob = ByteArray(writer.Bytes());
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 99;
    ASSERT_TRUE(FindShaderBlobEntry(blob, 0, &data, &length));
    EXPECT_EQ(data, blob.data() + 20);
    EXPECT_EQ(length, 8u);
    ASSERT_TRUE(FindShaderBlobEntry(blob, 1, &data, &length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(FindShaderBlobEntry(blob, 2, &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);

    const struct
    {
        const char* what;
        Bytes bytes;
        std::uint32_t index;
    } missing[] = {
        {"an empty blob", {}, 0},
        {"a blob shorter than its count", {1, 0, 0}, 0},
        {"a count of 0", BinaryRecordWriter().Word(0).Word(12).Word(0).Bytes(), 0},
        {"a table longer than the blob", BinaryRecordWriter().Word(3).Word(12).Word(0).Bytes(), 0},
        {"a count near 2^32", BinaryRecordWriter().Word(0xFFFFFFFFu).Word(12).Word(0).Bytes(), 0},
        {"an entry past the end", BinaryRecordWriter().Word(1).Word(12).Word(1).Bytes(), 0},
        {"an offset and length that wrap in 32 bits",
         BinaryRecordWriter().Word(1).Word(0xFFFFFFF8u).Word(0x10u).Word(0).Bytes(), 0},
    };
    for (const auto& c : missing)
    {
        const dynamic_array<std::uint8_t> bad = ByteArray(c.bytes);
        EXPECT_FALSE(FindShaderBlobEntry(bad, c.index, &data, &length)) << c.what;
        EXPECT_EQ(data, nullptr);
    }
}

// Two blocks made by the lz4 tool, each decoding to a blob of one entry naming its platform.
struct TwoPlatformBlob
{
    Bytes decoded[2];
    Bytes compressed;
    dynamic_array<std::uint32_t> platforms = Words({15, 18});
    dynamic_array<std::uint32_t> offsets = Words({});
    dynamic_array<std::uint32_t> compressedLengths = Words({});
    dynamic_array<std::uint32_t> decompressedLengths = Words({});

    bool Make()
    {
        for (int i = 0; i < 2; ++i)
        {
            Bytes entry(300, static_cast<std::uint8_t>('G' + i * ('V' - 'G')));
            decoded[i] = MakeDecodedBlob({entry});
            Bytes block;
            if (!testtools::MakeLZ4BlockWithTool(decoded[i], block, "-9"))
                return false;
            offsets.push_back(static_cast<std::uint32_t>(compressed.size()));
            compressedLengths.push_back(static_cast<std::uint32_t>(block.size()));
            decompressedLengths.push_back(static_cast<std::uint32_t>(decoded[i].size()));
            compressed.insert(compressed.end(), block.begin(), block.end());
        }
        return true;
    }
};

void Decode(const TwoPlatformBlob& blob, const Bytes& compressed, int renderer, dynamic_array<std::uint8_t>& out)
{
    const dynamic_array<std::uint8_t> bytes = ByteArray(compressed);
    DecompressShaderBlob(ShaderBlobArrays{blob.platforms, blob.offsets, blob.compressedLengths,
                                          blob.decompressedLengths, bytes},
                         renderer, out);
}

TEST(ShaderBlobTest, OnlyTheDevicesBlockIsDecoded)
{
    if (!testtools::HasTool("lz4"))
        GTEST_SKIP() << "the lz4 tool is not installed";
    TwoPlatformBlob blob;
    ASSERT_TRUE(blob.Make());
    for (int platform = 0; platform < 2; ++platform)
    {
        const int renderer = platform == 0 ? kGfxRendererOpenGLCore : kGfxRendererVulkan;
        // The other platform's block is garbage: it must never be decoded.
        Bytes compressed = blob.compressed;
        const int other = 1 - platform;
        std::memset(compressed.data() + blob.offsets[other], 0xFF, blob.compressedLengths[other]);
        LogCapture capture;
        dynamic_array<std::uint8_t> out(kMemTempAlloc);
        Decode(blob, compressed, renderer, out);
        EXPECT_TRUE(ErrorMessages(capture).empty());
        ASSERT_EQ(out.size(), blob.decoded[platform].size());
        EXPECT_EQ(std::memcmp(out.data(), blob.decoded[platform].data(), out.size()), 0);
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        ASSERT_TRUE(FindShaderBlobEntry(out, 0, &data, &length));
        EXPECT_EQ(length, 300u);
        EXPECT_EQ(data[0], platform == 0 ? 'G' : 'V');
    }
}

TEST(ShaderBlobTest, ABadBlockOrLengthEmptiesTheBlobWithAnError)
{
    if (!testtools::HasTool("lz4"))
        GTEST_SKIP() << "the lz4 tool is not installed";
    TwoPlatformBlob reference;
    ASSERT_TRUE(reference.Make());
    const struct
    {
        const char* what;
        void (*spoil)(TwoPlatformBlob&, Bytes&);
        bool error;
        bool emptied; // else left as it was
    } cases[] = {
        {"a corrupt block",
         [](TwoPlatformBlob& blob, Bytes& bytes) { std::memset(bytes.data(), 0xF0, blob.compressedLengths[0] / 2); },
         true, true},
        {"a declared length one byte long", [](TwoPlatformBlob& blob, Bytes&) { blob.decompressedLengths[0] += 1; },
         true, true},
        {"a declared length one byte short", [](TwoPlatformBlob& blob, Bytes&) { blob.decompressedLengths[0] -= 1; },
         true, true},
        {"a declared length no block of that size decodes to",
         [](TwoPlatformBlob& blob, Bytes&) { blob.decompressedLengths[0] = 0x7FFFFFF0u; }, true, true},
        {"a length beyond the codec's limit", [](TwoPlatformBlob& blob, Bytes&) { blob.decompressedLengths[0] = ~0u; },
         true, true},
        {"a block past the compressed bytes", [](TwoPlatformBlob& blob, Bytes&) { blob.offsets[0] = 0xFFFFFFF0u; },
         false, false},
        {"a zero decoded length", [](TwoPlatformBlob& blob, Bytes&) { blob.decompressedLengths[0] = 0; }, false,
         false},
        {"arrays shorter than the platforms",
         [](TwoPlatformBlob& blob, Bytes&) { blob.offsets.resize(0); }, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwoPlatformBlob blob = reference;
        Bytes compressed = blob.compressed;
        c.spoil(blob, compressed);
        dynamic_array<std::uint8_t> out(kMemTempAlloc);
        out.push_back(42);
        LogCapture capture;
        Decode(blob, compressed, kGfxRendererOpenGLCore, out);
        EXPECT_EQ(!ErrorMessages(capture).empty(), c.error);
        if (c.emptied)
            EXPECT_TRUE(out.empty());
        else
        {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0], 42);
        }
    }
}
} // namespace
