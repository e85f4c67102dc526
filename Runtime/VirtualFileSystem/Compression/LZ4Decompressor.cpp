#include "Runtime/VirtualFileSystem/Compression/LZ4Decompressor.h"

#include <lz4.h>

bool LZ4Decompressor::DecompressBlock(const void* source, std::uint64_t* sourceSize, void* destination,
                                      std::uint64_t* destinationSize)
{
    if (*sourceSize > kMaxBlockSize || *destinationSize > kMaxBlockSize)
        return false;
    const int produced =
        LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                            static_cast<int>(*sourceSize), static_cast<int>(*destinationSize));
    // A malformed block comes back as a negative count: nothing of it counts as produced.
    *destinationSize = produced > 0 ? static_cast<std::uint64_t>(produced) : 0;
    return produced > 0;
}
