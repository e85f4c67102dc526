#include "Runtime/Shaders/ShaderBlob.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"
#include "Runtime/VirtualFileSystem/Compression/LZ4Decompressor.h"

namespace
{
// Indexed by renderer id.
constexpr std::uint32_t kShaderCompilerPlatformTable[kGfxRendererCount] = {
    20, // OpenGL
    1,  // Direct3D 9
    4,  // Direct3D 11
    20, 20, 20, 20, 20,
    5, // OpenGL ES 2
    20, 20,
    9,  // OpenGL ES 3
    10, // PS Vita
    11, // PS4
    12, // Xbox One
    20, // PSM
    14, // Metal
    15, // OpenGL Core
    4,  // Direct3D 12, the code of Direct3D 11
    16, // Nintendo 3DS
    17, // Wii U
    18, // Vulkan
    19, // Nintendo Switch
};

// LZ4 emits at least one byte per 255 decoded bytes, plus a few for the last literals: a declared
// length beyond this cannot be the decoding of the block, so nothing that large is allocated.
std::uint64_t MaxDecodedLength(std::uint64_t compressedLength)
{
    return compressedLength * 255u + 16u;
}

std::uint32_t ReadWord(const std::uint8_t* at)
{
    std::uint32_t word = 0;
    std::memcpy(&word, at, 4);
    return word;
}
} // namespace

std::uint32_t GetShaderCompilerPlatform(int renderer)
{
    if (renderer < 0 || renderer >= kGfxRendererCount)
        return kShaderCompilerPlatformNone;
    return kShaderCompilerPlatformTable[renderer];
}

std::uint32_t SelectShaderBlobPlatform(int renderer, const std::uint32_t* platforms, size_t count)
{
    // A player without graphics takes the first block, whatever its platform.
    if (renderer == kGfxRendererNull)
        return 0;
    const std::uint32_t wanted = GetShaderCompilerPlatform(renderer);
    for (size_t i = 0; i < count; ++i)
        if (platforms[i] == wanted)
            return static_cast<std::uint32_t>(i);
    ErrorString(
        FormatString("Desired shader compiler platform %u is not available in shader blob", wanted).c_str());
    return 0;
}

int GetShaderBlobRenderer()
{
    const GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

void DecompressShaderBlob(const ShaderBlobArrays& arrays, int renderer, dynamic_array<std::uint8_t>& out)
{
    const size_t count = arrays.platforms.size();
    if (count == 0)
        return;
    const std::uint32_t index = SelectShaderBlobPlatform(renderer, arrays.platforms.data(), count);
    if (index >= arrays.offsets.size() || index >= arrays.compressedLengths.size() ||
        index >= arrays.decompressedLengths.size())
    {
        ErrorString("Shader blob arrays disagree on the number of platforms; the shader has no programs");
        return;
    }
    const std::uint64_t offset = arrays.offsets[index];
    const std::uint64_t compressedLength = arrays.compressedLengths[index];
    const std::uint64_t decompressedLength = arrays.decompressedLengths[index];
    if (compressedLength == 0 || decompressedLength == 0 ||
        offset + compressedLength > arrays.compressedBlob.size())
        return;
    if (decompressedLength > LZ4Decompressor::kMaxBlockSize ||
        decompressedLength > MaxDecodedLength(compressedLength))
    {
        ErrorString(
            FormatString("Shader blob block of %llu bytes cannot decode to the %llu bytes it declares",
                         static_cast<unsigned long long>(compressedLength),
                         static_cast<unsigned long long>(decompressedLength))
                .c_str());
        out.clear();
        return;
    }

    Decompressor* decompressor = CreateDecompressor(kCompressionLZ4HC, kMemTempAlloc);
    if (decompressor == nullptr)
    {
        out.clear();
        return;
    }
    bool decoded = out.resize(static_cast<size_t>(decompressedLength));
    std::uint64_t sourceSize = compressedLength;
    std::uint64_t destinationSize = decompressedLength;
    if (decoded)
        decoded = decompressor->DecompressBlock(arrays.compressedBlob.data() + offset, &sourceSize,
                                                out.data(), &destinationSize) &&
                  destinationSize == decompressedLength;
    MOXEL_DELETE(decompressor, kMemTempAlloc);
    if (!decoded)
    {
        ErrorString("Shader blob block failed to decompress; the shader has no programs");
        out.clear();
    }
}

bool FindShaderBlobEntry(const dynamic_array<std::uint8_t>& blob, std::uint32_t index,
                         const std::uint8_t** data, std::uint32_t* length)
{
    *data = nullptr;
    *length = 0;
    const std::uint64_t size = blob.size();
    if (size < 4)
        return false;
    const std::uint64_t count = ReadWord(blob.data());
    // The whole table must fit, not only the pair asked for: a table longer than the blob is
    // no table.
    if (index >= count || 4u + 8u * count > size)
        return false;
    const std::uint64_t offset = ReadWord(blob.data() + 4 + 8 * static_cast<std::uint64_t>(index));
    const std::uint64_t entryLength = ReadWord(blob.data() + 8 + 8 * static_cast<std::uint64_t>(index));
    if (offset + entryLength > size)
        return false;
    *data = blob.data() + offset;
    *length = static_cast<std::uint32_t>(entryLength);
    return true;
}
