#pragma once
// The block compressor interface of the archive and cache code, and the factory that makes the
// compressor of a compression type. Each Compress call is independent; a compressor holds no
// state between blocks unless a stream state was created. Destroy a compressor from
// CreateCompressor with MOXEL_DELETE and the label it was created with.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

enum CompressionType : int
{
    kCompressionNone = 0,
    kCompressionLZMA = 1,
    kCompressionLZ4 = 2,
    kCompressionLZ4HC = 3,
};

class Compressor
{
public:
    virtual ~Compressor() = default;

    virtual int GetCompressionType() const = 0;
    // The largest block that compressing sourceSize bytes can produce; 0 when sourceSize is too large.
    virtual std::int64_t GetMaxCompressedSize(std::uint32_t sourceSize) const = 0;
    // Compresses sourceSize bytes into destination. destinationSize is the capacity on entry and
    // the compressed size on return.
    virtual bool Compress(const void* source, std::uint64_t sourceSize, void* destination,
                          std::uint64_t& destinationSize) = 0;

    // Streaming, for compressors that support it.
    virtual bool CreateStreamState() = 0;
    virtual void DestroyStreamState() = 0;
    virtual bool CompressStream(const void* source, std::uint64_t sourceSize, void* destination,
                                std::uint64_t& destinationSize) = 0;
};

// kCompressionNone gives null silently; kCompressionLZ4 a new LZ4Compressor under label; any other
// type is reported as unsupported and gives null.
Compressor* CreateCompressor(int compressionType, MemLabelIdentifier label);
