#pragma once
// The block decompressor interface of the archive code, and the factory that makes the
// decompressor of a compression type. Like Compressor, a decompressor object holds no state:
// incremental decoding keeps its state in a separate stream-state object, so one decompressor may
// serve several threads as long as each stream state stays with one thread at a time.
// Destroy a decompressor from CreateDecompressor with MOXEL_DELETE and the label it was made with.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"

class Decompressor
{
public:
    virtual ~Decompressor() = default;

    virtual int GetCompressionType() const = 0;
    // One-shot decoding of a whole block. *sourceSize is the input size on entry and the bytes
    // consumed on return; *destinationSize the capacity on entry and the bytes produced on return.
    virtual bool DecompressBlock(const void* source, std::uint64_t* sourceSize, void* destination,
                                 std::uint64_t* destinationSize) = 0;

    // Creates a stream state in *state, or resets the one already there for a new stream.
    // decodedSize is how many bytes the stream decodes to when the caller knows it (0 when not):
    // a codec never needs a history window larger than that, so it bounds the state's memory
    // whatever the stream's header asks for.
    virtual bool CreateStreamState(void** state, std::uint64_t decodedSize) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    // One step of incremental decoding: capacities in *sourceSize and *destinationSize on entry,
    // bytes consumed and produced on return. finish is set when the given input ends the stream
    // and the destination holds room for exactly the rest of it: a stream that then cannot fill
    // the destination is truncated and fails.
    virtual bool DecompressStream(void* state, const void* source, std::uint64_t* sourceSize,
                                  void* destination, std::uint64_t* destinationSize, bool finish) = 0;
};

// kCompressionNone gives null silently; LZMA a new LZMADecompressor; LZ4 and LZ4HC a new
// LZ4Decompressor (LZ4HC output is ordinary LZ4 block data); any other type, negative ones
// included, is reported as unsupported and gives null.
Decompressor* CreateDecompressor(int compressionType, MemLabelIdentifier label);
