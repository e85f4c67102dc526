#pragma once
// LZ4 block compression (the LZ4 block format, default acceleration; the level is not used).
// Stateless: one object may compress any number of independent blocks, also from several threads
// at once. No streaming: the stream operations fail.

#include "Runtime/VirtualFileSystem/Compression/Compressor.h"

class LZ4Compressor : public Compressor
{
public:
    // Inputs and capacities above this are refused: LZ4 counts in signed 32-bit sizes.
    static constexpr std::uint64_t kMaxBlockSize = 0x7FFFFFFE;

    int GetCompressionType() const override { return kCompressionLZ4; }
    // LZ4's bound; 0 above LZ4's largest input (0x7E000000 bytes).
    std::uint64_t GetMaxCompressedSize(std::uint64_t sourceSize) const override;
    // False when the block does not fit (*destinationSize becomes 0), or when sourceSize or the
    // capacity exceeds kMaxBlockSize (*destinationSize unchanged).
    bool CompressBlock(const void* source, std::uint64_t sourceSize, void* destination,
                       std::uint64_t* destinationSize, int level) override;

    bool CreateStreamState(void**, int) override { return false; }
    void DestroyStreamState(void*) override {}
    bool CompressStream(void*, const void*, std::uint64_t*, void*, std::uint64_t*, bool) override
    {
        return false;
    }
};
