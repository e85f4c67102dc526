#pragma once
// The command streams of graphics jobs: instead of a ring, a chain of fixed-size chunks that the
// writer extends without ever waiting for the reader. The chunks come from
// ClientWorkerChainAllocator, a lock-free cache shared by the job threads that fill chunks and the
// graphics worker that gives them back once read.
//
// When a value does not fit before a chunk's reserved tail, the writer jumps: it takes a new
// block, moves the bytes it has not published yet into it at their position modulo 16 (so every
// value keeps its alignment), writes a jump command with the new block at the last published
// position of the old chunk, and goes on in the new block. The reader follows the jump when it
// reads that command and hands the chunk it leaves back to the allocator. The writer publishes
// only between commands. One writer thread and one reader thread per stream.

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/StreamRingBuffer.h"

class ClientWorkerChainAllocator
{
public:
    static constexpr std::uint32_t kMinimumChainSize = 65536;
    static constexpr std::uint32_t kDefaultChainSize = 0x20000;
    static constexpr std::uint8_t kAllocateFill = 0xA9;
    static constexpr std::uint8_t kReleaseFill = 0xDE;

    // A chain size below the minimum is raised to it, with a message.
    ClientWorkerChainAllocator(bool fillOnAllocate, bool fillOnRelease, std::uint32_t chainSize);
    ~ClientWorkerChainAllocator();
    ClientWorkerChainAllocator(const ClientWorkerChainAllocator&) = delete;
    ClientWorkerChainAllocator& operator=(const ClientWorkerChainAllocator&) = delete;

    // A block for size bytes: one chunk (a cached one when there is one) for up to the chain size,
    // else a block of as many chunks as it takes. actualSize is the block's size; null when that
    // would not fit 32 bits or memory ran out.
    void* Allocate(std::uint64_t size, std::uint32_t& actualSize);
    // Gives a block of Allocate back with the size it was asked for or given: single chunks are
    // cached, larger blocks freed.
    void Release(void* block, std::uint64_t size);
    // Frees every cached chunk.
    void Trim();

    std::uint32_t GetChainSize() const { return m_ChainSize; }
    int GetChunksCreated() const { return m_ChunksCreated.load(std::memory_order_acquire); }
    int GetChunksInUse() const { return m_ChunksInUse.load(std::memory_order_acquire); }
    int GetAllocations() const { return m_Allocations.load(std::memory_order_acquire); }
    int GetReleases() const { return m_Releases.load(std::memory_order_acquire); }

private:
    std::uint64_t ChunkCount(std::uint64_t size) const { return (size + m_ChainSize - 1) / m_ChainSize; }

    AtomicStack* m_FreeChunks;
    AtomicStack* m_FreeNodes;
    std::atomic<int> m_ChunksCreated{0};
    std::atomic<int> m_ChunksInUse{0};
    std::atomic<int> m_Allocations{0};
    std::atomic<int> m_Releases{0};
    bool m_FillOnAllocate;
    bool m_FillOnRelease;
    std::uint32_t m_ChainSize;
};

// The process-wide allocator (chain size 131072, no fills), made on first use; destroyed by the
// runtime clean-up.
ClientWorkerChainAllocator& GetClientWorkerChainAllocator();

// The 24-byte record that follows a jump command (at the next multiple of 8).
struct ChainJumpRecord
{
    void* block;
    std::int32_t offset;   // where the moved bytes start: the old position modulo 16
    std::int32_t size;     // the block's size
    std::int32_t position; // the writer's position in the block after the moved bytes
    std::int32_t padding;
};
static_assert(sizeof(ChainJumpRecord) == 24, "the jump record is 24 bytes");

class ChainedCommandStream : public BlockStreamBuffer
{
public:
    static constexpr std::uint32_t kReservedTail = 256;

    explicit ChainedCommandStream(ClientWorkerChainAllocator& allocator);
    ~ChainedCommandStream() override;

    // Gives the stream its first chunk when it has none and starts writer and reader at its start
    // with nothing published. False when no chunk could be had.
    bool SetUp();
    // The reader's side of a jump command, read just before: reads the record, continues in the
    // new block and gives the chunk it leaves back. False for a record that cannot be one.
    bool FollowJump();
    // The reader lets go of its chunk (the stream's bytes are all read); writer and reader start
    // again with the next SetUp.
    void DropChunks();
    // Every block travels inline, whatever its size: pieces would be published inside a command,
    // where a jump command cannot stand. A value larger than a chunk jumps to a block of several.
    static constexpr std::uint32_t GetInlineLimit() { return UINT32_MAX; }
    int GetJumpCount() const { return m_Jumps; }

protected:
    void HandleOutOfSpace(std::uint32_t& position, std::uint32_t& end) override;

private:
    static void ReleaseChunk(char* oldBlock, std::uint32_t oldSize, std::uint32_t newPosition, std::uint32_t newSize,
                             std::uint32_t newLimit, void* userData);

    ClientWorkerChainAllocator& m_Allocator;
    int m_Jumps = 0;
};
