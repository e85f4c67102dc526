#pragma once
// The writing cursor of binary serialization. It keeps one block of a CacheWriterBase locked and
// writes into it; transfer visitors store scalars inline when m_Cursor + n < m_BlockEnd
// (strictly: the cursor always points into a locked block) and call WriteSlow otherwise.
// Calling order: Init, writes and aligns, Finish. The cursor does not own the cacher.

#include <cstdint>

class CacheWriterBase;

class BlockCachedWriter
{
public:
    BlockCachedWriter() = default;
    BlockCachedWriter(const BlockCachedWriter&) = delete;
    BlockCachedWriter& operator=(const BlockCachedWriter&) = delete;

    // Locks block 0 of the cacher and puts the cursor at its start.
    void Init(CacheWriterBase& cacher);
    // The slow side of the inline write: fills the block and moves on to the next one. A write
    // that ends exactly on a block border locks the next block at once.
    void WriteSlow(const void* src, std::uint64_t size);
    void Write(const void* src, std::uint64_t size);
    // Writes zero bytes until the cursor's offset in its block is a multiple of 4.
    void Align();
    std::uint64_t GetPosition() const;
    // Unlocks the block and completes the cacher with the bytes written.
    bool Finish();

    // Public for the inline path of the transfer visitor.
    std::uint8_t* m_Cursor = nullptr;
    std::uint8_t* m_BlockBegin = nullptr;
    std::uint8_t* m_BlockEnd = nullptr;

private:
    std::int32_t m_BlockIndex = 0;
    CacheWriterBase* m_Cacher = nullptr;
};
