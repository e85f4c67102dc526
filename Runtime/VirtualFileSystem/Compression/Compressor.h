#pragma once
// The block compressor interface of the archive and cache code, and the factory that makes the
// compressor of a compression type. A compressor object holds no state of its own: every call
// stands alone and incremental work keeps its state in a separate stream-state object, so one
// compressor may serve several threads as long as each stream state stays with one thread.
// Destroy a compressor from CreateCompressor with MOXEL_DELETE and the label it was created with.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// The codec of a stored block; archives keep it in the low 6 bits of their block flags.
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
    virtual std::uint64_t GetMaxCompressedSize(std::uint64_t sourceSize) const = 0;
    // One-shot compression of sourceSize bytes. *destinationSize is the capacity on entry and the
    // compressed size on success.
    virtual bool CompressBlock(const void* source, std::uint64_t sourceSize, void* destination,
                               std::uint64_t* destinationSize, int level) = 0;

    // Incremental compression, for compressors that support it. CompressStream takes the
    // capacities in *sourceSize and *destinationSize and returns the bytes consumed and produced;
    // finish asks for everything pending to be written out.
    virtual bool CreateStreamState(void** state, int level) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    virtual bool CompressStream(void* state, const void* source, std::uint64_t* sourceSize, void* destination,
                                std::uint64_t* destinationSize, bool finish) = 0;
};

// kCompressionNone gives null silently; kCompressionLZ4 a new LZ4Compressor under label; any other
// type is reported as unsupported and gives null. This platform compresses only LZ4.
Compressor* CreateCompressor(int compressionType, MemLabelIdentifier label);
