#include "Runtime/VirtualFileSystem/Compression/Compressor.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Compression/LZ4Compressor.h"

Compressor* CreateCompressor(int compressionType, MemLabelIdentifier label)
{
    switch (compressionType)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLZ4:
        return MOXEL_NEW(LZ4Compressor, label);
    default:
        ErrorString(
            FormatString("Compressing this format (%d) is not supported on this platform.", compressionType)
                .c_str());
        return nullptr;
    }
}
