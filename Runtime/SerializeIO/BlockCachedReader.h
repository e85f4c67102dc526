#pragma once
// The reading cursor of binary serialization. It keeps one block of a CacheReaderBase locked and
// is bound to one byte range of the cacher (an object's bytes inside its file). Transfer visitors
// read scalars inline: when m_Cursor + n <= m_BlockEnd they copy from m_Cursor and advance it,
// otherwise they call ReadSlow. Everything that leaves the locked block is range-checked: the
// first failure of a binding reports the file as corrupted, and from then on slow reads give
// zeros and skips and seeks do nothing, until the next Init.
// Calling order: Init, optionally SetResourceImages, Bind, reads, End. The cursor owns neither
// the cacher nor the resource images; one thread uses it at a time.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class CacheReaderBase;
struct ResourceImage;

class BlockCachedReader
{
public:
    static constexpr int kResourceImageCount = 3;

    BlockCachedReader() { Init(); }
    BlockCachedReader(const BlockCachedReader&) = delete;
    BlockCachedReader& operator=(const BlockCachedReader&) = delete;

    // Forgets the cacher, the resource images and an earlier range failure.
    void Init();
    void SetResourceImages(ResourceImage* image0, ResourceImage* image1, ResourceImage* image2);
    // Binds the cursor to [position, position + size) of the cacher and locks the block holding
    // position. A start outside the data is reported and locks nothing.
    void Bind(CacheReaderBase& cacher, std::uint64_t position, std::uint64_t size);

    // The slow side of the inline read, for at most one block size of bytes.
    void ReadSlow(void* dst, std::uint64_t size);
    // Any size; whole blocks are copied straight from the cacher.
    void Read(void* dst, std::uint64_t size);
    void Skip(std::uint64_t size);
    void Seek(std::uint64_t position);
    // Rounds the cursor's offset in its block up to a multiple of 4, without a range check.
    void Align();
    // Unlocks the block and returns the position reached (checked against the range first).
    std::uint64_t End();

    std::uint64_t GetPosition() const;
    // True once a range check of this binding failed.
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    core::string GetSourcePath() const;

    // The address of offset bytes into the resource image of the kind (0 to 2), or null with a
    // report when that image was not loaded or does not hold size bytes there.
    void* FetchResourceImageData(std::int32_t kind, std::uint64_t offset, std::uint64_t size = 0);

    // Public for the inline paths of the transfer visitors; the cursor always lies in the
    // locked block or, after Align, at most 3 bytes past it.
    std::uint8_t* m_Cursor;
    std::uint8_t* m_BlockBegin;
    std::uint8_t* m_BlockEnd;

private:
    // Bound, with a block locked, and no range failure yet: only then are ranges checked.
    bool IsReadable() const { return !m_OutOfBounds && m_BlockIndex >= 0; }
    bool CheckRange(std::uint64_t position, std::uint64_t size);
    void MoveTo(std::uint64_t position);
    void ReportOutOfBounds();

    CacheReaderBase* m_Cacher;
    std::int32_t m_BlockIndex;
    std::uint64_t m_BlockSize;
    std::uint64_t m_RangeStart;
    std::uint64_t m_RangeEnd;
    bool m_OutOfBounds;
    ResourceImage* m_ResourceImages[kResourceImageCount];
};
