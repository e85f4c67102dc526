#pragma once
// LZ4 block compression (the LZ4 block format, default acceleration). Stateless: one object may
// compress any number of independent blocks, also from several threads at once. No streaming.

#include "Runtime/VirtualFileSystem/Compression/Compressor.h"

class LZ4Compressor : public Compressor
{
public:
    // Inputs and capacities above this are refused: LZ4 counts in signed 32-bit sizes.
    static constexpr std::uint64_t kMaxBlockSize = 0x7FFFFFFE;

    int GetCompressionType() const override { return kCompressionLZ4; }
    std::int64_t GetMaxCompressedSize(std::uint32_t sourceSize) const override;
    // False when the block does not fit (destinationSize becomes 0), or when sourceSize or the
    // capacity exceeds kMaxBlockSize (destinationSize unchanged).
    bool Compress(const void* source, std::uint64_t sourceSize, void* destination,
                  std::uint64_t& destinationSize) override;

    bool CreateStreamState() override { return false; }
    void DestroyStreamState() override {}
    bool CompressStream(const void*, std::uint64_t, void*, std::uint64_t&) override { return false; }
};
