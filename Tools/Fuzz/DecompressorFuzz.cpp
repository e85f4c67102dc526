// The block decompressors (LZ4 and LZMA) on any bytes, one-shot and incremental: the first byte
// picks the codec and the decoded size the caller expects, the rest is the stored block. Neither
// reads or writes outside its buffers, consumes more than it was given nor produces more than its
// capacity, and both ways of decoding agree on what a block decodes to.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
// Decodes in small steps, as the archive reader does for streamed blocks. False when a step fails.
bool DecodeIncrementally(Decompressor& decompressor, const std::uint8_t* source, size_t sourceSize,
                         std::vector<std::uint8_t>& out, size_t step)
{
    void* state = nullptr;
    if (!decompressor.CreateStreamState(&state, out.size()))
        return false;
    size_t consumed = 0;
    size_t produced = 0;
    bool ok = true;
    while (ok && produced < out.size())
    {
        std::uint64_t inputSize = std::min(step, sourceSize - consumed);
        std::uint64_t outputSize = std::min(step, out.size() - produced);
        const std::uint64_t givenInput = inputSize;
        const std::uint64_t givenOutput = outputSize;
        const bool finish = consumed + inputSize == sourceSize && produced + outputSize == out.size();
        ok = decompressor.DecompressStream(state, source + consumed, &inputSize, out.data() + produced, &outputSize,
                                           finish);
        FUZZ_CHECK(inputSize <= givenInput && outputSize <= givenOutput);
        consumed += inputSize;
        produced += outputSize;
        if (inputSize == 0 && outputSize == 0)
            break; // no progress: the stream wants what it was not given
    }
    decompressor.DestroyStreamState(state);
    return ok && produced == out.size();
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
    const std::uint8_t choice = input.TakeByte();
    const int type = (choice & 1) != 0 ? kCompressionLZMA : kCompressionLZ4;
    // Expected sizes up to 64 KiB, in steps that put the end anywhere in a block.
    const size_t decodedSize = (static_cast<size_t>(input.TakeByte()) << 8 | input.TakeByte()) >> (choice >> 5);
    const size_t step = 1 + ((choice >> 1) & 15) * 997;

    Decompressor* decompressor = CreateDecompressor(type, kMemTempAlloc);
    FUZZ_CHECK(decompressor != nullptr);
    // The stored block in a heap block of its own size, so that a read past it is seen.
    std::vector<std::uint8_t> block(input.Rest(), input.Rest() + input.RestSize());

    std::vector<std::uint8_t> whole(decodedSize);
    std::uint64_t sourceSize = block.size();
    std::uint64_t destinationSize = whole.size();
    const bool decoded = decompressor->DecompressBlock(block.data(), &sourceSize, whole.data(), &destinationSize);
    FUZZ_CHECK(sourceSize <= block.size() && destinationSize <= whole.size());

    std::vector<std::uint8_t> pieces(decodedSize);
    const bool decodedInPieces = DecodeIncrementally(*decompressor, block.data(), block.size(), pieces, step);
    if (decoded && destinationSize == whole.size() && decodedInPieces && !whole.empty())
        FUZZ_CHECK(std::memcmp(whole.data(), pieces.data(), whole.size()) == 0);
    MOXEL_DELETE(decompressor, kMemTempAlloc);
    return 0;
}
