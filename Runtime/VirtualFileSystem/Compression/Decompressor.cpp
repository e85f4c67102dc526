#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Compression/LZ4Decompressor.h"
#include "Runtime/VirtualFileSystem/Compression/LZMADecompressor.h"

Decompressor* CreateDecompressor(int compressionType, MemLabelIdentifier label)
{
    switch (compressionType)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLZMA:
        return MOXEL_NEW(LZMADecompressor, label);
    case kCompressionLZ4:
    case kCompressionLZ4HC:
        return MOXEL_NEW(LZ4Decompressor, label);
    default:
        ErrorString(
            FormatString("Decompressing this format (%d) is not supported on this platform.", compressionType)
                .c_str());
        return nullptr;
    }
}
