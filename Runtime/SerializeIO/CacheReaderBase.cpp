#include "Runtime/SerializeIO/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

bool ReadFileCache(CacheReaderBase& cacher, void* dst, std::uint64_t position, std::uint64_t size)
{
    if (size == 0)
        return true;
    std::uint8_t* out = static_cast<std::uint8_t*>(dst);
    const std::uint64_t length = cacher.GetFileLength();
    const std::uint64_t blockSize = cacher.GetCacheSize();
    // Only blocks that hold data are locked: a cacher never sees a block past its end.
    const std::uint64_t available = position < length ? std::min(size, length - position) : 0;
    bool complete = available == size;
    std::memset(out + available, 0, size - available);
    if (available == 0 || blockSize == 0)
        return complete && blockSize != 0;

    const std::uint64_t end = position + available;
    for (std::uint64_t block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        std::uint8_t* begin = nullptr;
        std::uint8_t* blockEnd = nullptr;
        cacher.LockCacheBlock(static_cast<std::int64_t>(block), &begin, &blockEnd);
        const std::uint64_t blockStart = block * blockSize;
        const std::uint64_t wantFrom = std::max(position, blockStart);
        const std::uint64_t wantTo = std::min(end, blockStart + blockSize);
        const std::uint64_t held =
            begin != nullptr && blockEnd > begin ? static_cast<std::uint64_t>(blockEnd - begin) : 0;
        const std::uint64_t haveTo = std::min(wantTo, blockStart + held);
        if (haveTo > wantFrom)
            std::memcpy(out + (wantFrom - position), begin + (wantFrom - blockStart), haveTo - wantFrom);
        const std::uint64_t gapFrom = std::max(wantFrom, haveTo);
        if (gapFrom < wantTo)
        {
            std::memset(out + (gapFrom - position), 0, wantTo - gapFrom);
            complete = false;
        }
        cacher.UnlockCacheBlock(static_cast<std::int64_t>(block));
    }
    return complete;
}
