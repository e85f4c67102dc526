// The shader blob on any bytes: the first byte picks the renderer, the next eighteen the arrays of
// two platforms' blocks (platform, offset, compressed and decoded length as 16-bit words, and a
// shift byte for the decoded length), the rest is the compressed blob. Decoding allocates nothing a block of its size cannot fill, keeps
// the decoded length it declares or empties the blob, and every entry found lies inside it; each
// entry then goes through the record reader.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
std::uint32_t TakeWord16(fuzz::InputCursor& input)
{
    const std::uint32_t low = input.TakeByte();
    return low | (static_cast<std::uint32_t>(input.TakeByte()) << 8);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    // Renderer ids past the table and negative ones included.
    const int renderer = static_cast<int>(static_cast<std::int8_t>(input.TakeByte()));
    dynamic_array<std::uint32_t> platforms(kMemTempAlloc);
    dynamic_array<std::uint32_t> offsets(kMemTempAlloc);
    dynamic_array<std::uint32_t> compressedLengths(kMemTempAlloc);
    dynamic_array<std::uint32_t> decompressedLengths(kMemTempAlloc);
    for (int i = 0; i < 2; ++i)
    {
        platforms.push_back(TakeWord16(input) % 24);
        offsets.push_back(TakeWord16(input));
        compressedLengths.push_back(TakeWord16(input));
        // Shifted, so that declared lengths reach far beyond what a block can decode to.
        const std::uint32_t length = TakeWord16(input);
        decompressedLengths.push_back(length << (input.TakeByte() % 17));
    }
    dynamic_array<std::uint8_t> compressed(kMemTempAlloc);
    compressed.assign(input.Rest(), input.Rest() + input.RestSize());

    dynamic_array<std::uint8_t> blob(kMemTempAlloc);
    DecompressShaderBlob(ShaderBlobArrays{platforms, offsets, compressedLengths, decompressedLengths, compressed},
                         renderer, blob);
    if (blob.empty())
        return 0;
    const std::uint32_t chosen = SelectShaderBlobPlatform(renderer, platforms.data(), platforms.size());
    FUZZ_CHECK(blob.size() == decompressedLengths[chosen]);
    FUZZ_CHECK(blob.size() <= static_cast<size_t>(compressedLengths[chosen]) * 255 + 16);

    for (std::uint32_t index = 0; index < 64; ++index)
    {
        const std::uint8_t* entry = nullptr;
        std::uint32_t length = 0;
        if (!FindShaderBlobEntry(blob, index, &entry, &length))
            continue;
        FUZZ_CHECK(entry >= blob.data() && static_cast<size_t>(entry - blob.data()) + length <= blob.size());
        SerializedSubProgram* program = ReadBinarySubProgram(entry, entry + length);
        if (program != nullptr)
            MOXEL_DELETE(program, kMemShader);
    }
    return 0;
}
