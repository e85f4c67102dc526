#include "Runtime/VirtualFileSystem/Compression/LZ4Compressor.h"

#include <lz4.h>

std::uint64_t LZ4Compressor::GetMaxCompressedSize(std::uint64_t sourceSize) const
{
    // The whole 64-bit size is compared: cutting it to 32 bits first would give a small bound
    // for a huge input.
    if (sourceSize > static_cast<std::uint64_t>(LZ4_MAX_INPUT_SIZE))
        return 0;
    return static_cast<std::uint64_t>(LZ4_compressBound(static_cast<int>(sourceSize)));
}

bool LZ4Compressor::CompressBlock(const void* source, std::uint64_t sourceSize, void* destination,
                                  std::uint64_t* destinationSize, int)
{
    if (sourceSize > kMaxBlockSize || *destinationSize > kMaxBlockSize)
        return false;
    // The working state lives on this call's stack, so calls share nothing.
    LZ4_stream_t state;
    const int written =
        LZ4_compress_fast_extState(&state, static_cast<const char*>(source), static_cast<char*>(destination),
                                   static_cast<int>(sourceSize), static_cast<int>(*destinationSize), 1);
    *destinationSize = written > 0 ? static_cast<std::uint64_t>(written) : 0;
    return written > 0;
}
