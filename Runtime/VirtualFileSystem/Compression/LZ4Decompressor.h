#pragma once
// LZ4 block decoding, for blocks made by LZ4 and LZ4HC alike. Stateless and shareable between
// threads; no streaming (the stream operations fail).

#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"

class LZ4Decompressor : public Decompressor
{
public:
    // Inputs and capacities above this are refused: LZ4 counts in signed 32-bit sizes.
    static constexpr std::uint64_t kMaxBlockSize = 0x7FFFFFFE;

    // Always LZ4, also when made for LZ4HC.
    int GetCompressionType() const override { return kCompressionLZ4; }
    // The whole input counts as consumed. Fails without touching either size when one of them
    // exceeds kMaxBlockSize; fails on malformed data or a block larger than the capacity, with
    // *destinationSize 0 then.
    bool DecompressBlock(const void* source, std::uint64_t* sourceSize, void* destination,
                         std::uint64_t* destinationSize) override;

    bool CreateStreamState(void**, std::uint64_t) override { return false; }
    void DestroyStreamState(void*) override {}
    bool DecompressStream(void*, const void*, std::uint64_t*, void*, std::uint64_t*, bool) override
    {
        return false;
    }
};
