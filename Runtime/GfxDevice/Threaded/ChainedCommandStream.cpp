#include "Runtime/GfxDevice/Threaded/ChainedCommandStream.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::size_t kChunkAlignment = 16;

std::uint32_t CheckedChainSize(std::uint32_t chainSize)
{
    if (chainSize >= ClientWorkerChainAllocator::kMinimumChainSize)
        return chainSize;
    LogPrintf("ClientWorkerChainAllocator chainSize (%d) too small - setting size to minimum of %d\n", int(chainSize),
              int(ClientWorkerChainAllocator::kMinimumChainSize));
    return ClientWorkerChainAllocator::kMinimumChainSize;
}

ClientWorkerChainAllocator* s_ChainAllocator = nullptr;

void TrimChainAllocator(void*)
{
    if (s_ChainAllocator != nullptr)
        s_ChainAllocator->Trim();
}

RegisterRuntimeInitializeAndCleanup s_ChainAllocatorCleanup(nullptr, &TrimChainAllocator);
} // namespace

ClientWorkerChainAllocator::ClientWorkerChainAllocator(bool fillOnAllocate, bool fillOnRelease,
                                                       std::uint32_t chainSize)
    : m_FreeChunks(CreateAtomicStack()), m_FreeNodes(CreateAtomicStack()), m_FillOnAllocate(fillOnAllocate),
      m_FillOnRelease(fillOnRelease), m_ChainSize(CheckedChainSize(chainSize))
{
}

ClientWorkerChainAllocator::~ClientWorkerChainAllocator()
{
    Trim();
    DestroyAtomicStack(m_FreeChunks);
    while (AtomicNode* node = m_FreeNodes->Pop())
        MOXEL_FREE(kMemThread, node);
    DestroyAtomicStack(m_FreeNodes);
}

void* ClientWorkerChainAllocator::Allocate(std::uint64_t size, std::uint32_t& actualSize)
{
    actualSize = 0;
    std::uint64_t chunks = ChunkCount(size);
    if (chunks * m_ChainSize > UINT32_MAX)
    {
        ErrorString("ClientWorkerChainAllocator: a block of more than 4 GB cannot be chained");
        return nullptr;
    }
    void* block = nullptr;
    if (chunks <= 1)
    {
        chunks = 1;
        if (AtomicNode* node = m_FreeChunks->Pop())
        {
            block = node->GetData(0);
            node->SetData(0, nullptr);
            m_FreeNodes->Push(node);
        }
        else
        {
            block = MOXEL_MALLOC_ALIGNED(kMemGfxThread, m_ChainSize, kChunkAlignment);
            if (block == nullptr)
                return nullptr;
            m_ChunksCreated.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    else
    {
        block = MOXEL_MALLOC_ALIGNED(kMemTempJobAlloc, chunks * m_ChainSize, kChunkAlignment);
        if (block == nullptr)
            return nullptr;
    }
    actualSize = static_cast<std::uint32_t>(chunks * m_ChainSize);
    if (m_FillOnAllocate)
        std::memset(block, kAllocateFill, actualSize);
    m_ChunksInUse.fetch_add(static_cast<int>(chunks), std::memory_order_acq_rel);
    m_Allocations.fetch_add(1, std::memory_order_acq_rel);
    return block;
}

void ClientWorkerChainAllocator::Release(void* block, std::uint64_t size)
{
    if (block == nullptr)
        return;
    const std::uint64_t chunks = ChunkCount(size);
    const std::uint64_t held = chunks > 1 ? chunks : 1;
    if (m_FillOnRelease)
        std::memset(block, kReleaseFill, held * m_ChainSize);
    if (chunks < 2)
    {
        AtomicNode* node = m_FreeNodes->Pop();
        if (node == nullptr)
        {
            void* memory = MOXEL_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), alignof(AtomicNode));
            if (memory == nullptr)
            {
                // Without a node the chunk cannot be cached: it goes back to the memory manager.
                MOXEL_FREE(kMemGfxThread, block);
                m_ChunksCreated.fetch_sub(1, std::memory_order_acq_rel);
                m_ChunksInUse.fetch_sub(1, std::memory_order_acq_rel);
                m_Releases.fetch_add(1, std::memory_order_acq_rel);
                return;
            }
            node = new (memory) AtomicNode();
        }
        node->SetData(0, block);
        m_FreeChunks->Push(node);
    }
    else
        MOXEL_FREE(kMemTempJobAlloc, block);
    m_ChunksInUse.fetch_sub(static_cast<int>(held), std::memory_order_acq_rel);
    m_Releases.fetch_add(1, std::memory_order_acq_rel);
}

void ClientWorkerChainAllocator::Trim()
{
    while (AtomicNode* node = m_FreeChunks->Pop())
    {
        MOXEL_FREE(kMemGfxThread, node->GetData(0));
        MOXEL_FREE(kMemThread, node);
        m_ChunksCreated.fetch_sub(1, std::memory_order_acq_rel);
    }
}

ClientWorkerChainAllocator& GetClientWorkerChainAllocator()
{
    // Made once, on the first job stream; its cached chunks go with the runtime clean-up.
    static ClientWorkerChainAllocator* const allocator = s_ChainAllocator = MOXEL_NEW(
        ClientWorkerChainAllocator, kMemGfxThread, false, false, ClientWorkerChainAllocator::kDefaultChainSize);
    return *allocator;
}

ChainedCommandStream::ChainedCommandStream(ClientWorkerChainAllocator& allocator) : m_Allocator(allocator)
{
    CreateForBlocks(allocator.GetChainSize(), kReservedTail, kMemGfxThread);
    SetCallbacks(nullptr, &ChainedCommandStream::ReleaseChunk, this);
}

ChainedCommandStream::~ChainedCommandStream()
{
    DropChunks();
}

bool ChainedCommandStream::SetUp()
{
    if (m_WriterBuffer == nullptr)
    {
        std::uint32_t actual = 0;
        char* chunk = static_cast<char*>(m_Allocator.Allocate(0, actual));
        if (chunk == nullptr)
            return false;
        StreamRingBuffer::SetWriteBlock(chunk, actual);
    }
    m_WriterPosition = 0;
    m_WriterBase = 0;
    m_WriterLimit = m_WriterSize;
    if (m_ReaderBuffer != nullptr && m_ReaderBuffer != m_WriterBuffer)
        m_Allocator.Release(m_ReaderBuffer, m_ReaderSize);
    SetReadBlockState(m_WriterBuffer, 0, m_WriterSize, 0);
    ResetPublishedTotals();
    return true;
}

void ChainedCommandStream::HandleOutOfSpace(std::uint32_t& position, std::uint32_t& end)
{
    if (m_WriterBuffer == nullptr)
        return;
    // Everything from the last published position on moves: the reader has not been told of it.
    const std::uint32_t published = static_cast<std::uint32_t>(m_WrittenTotal.load(std::memory_order_acquire));
    const std::uint32_t shift = published % 16;
    const std::uint64_t moved = position - published;
    const std::uint64_t valueSize = end - position;
    // The block holds the moved bytes, the value and the tail the next jump needs.
    std::uint32_t actual = 0;
    char* block = static_cast<char*>(m_Allocator.Allocate(shift + moved + valueSize + kReservedTail, actual));
    if (block == nullptr)
    {
        end = m_WriterSize + 1;
        return;
    }
    std::memcpy(block + shift, m_WriterBuffer + published, moved);

    // The jump command goes where the moved bytes were, in the room the tail keeps for it.
    const std::uint32_t newPosition = static_cast<std::uint32_t>(shift + moved);
    const std::uint32_t tail = m_ReservedTail;
    m_ReservedTail = 0;
    m_WriterPosition = published;
    auto* command = static_cast<std::uint32_t*>(GetWriteDataPointer(sizeof(std::uint32_t), 4));
    auto* record = static_cast<ChainJumpRecord*>(GetWriteDataPointer(sizeof(ChainJumpRecord), 8));
    m_ReservedTail = tail;
    *command = kGfxCmdJumpToNextChunk;
    *record = ChainJumpRecord{block, static_cast<std::int32_t>(shift), static_cast<std::int32_t>(actual),
                              static_cast<std::int32_t>(newPosition), 0};

    // The switch and the publication of the moved bytes are one step for the reader.
    LockBlock();
    m_WriterBuffer = block;
    m_WriterSize = m_WriterLimit = actual;
    m_WriterPosition = newPosition;
    m_WriterBase = 0;
    m_WrittenTotal.store(newPosition, std::memory_order_seq_cst);
    UnlockBlock();
    SubmitWriteData();
    ++m_Jumps;
    position = newPosition;
    end = static_cast<std::uint32_t>(newPosition + valueSize);
}

bool ChainedCommandStream::FollowJump()
{
    const auto* read = static_cast<const ChainJumpRecord*>(GetReadDataPointer(sizeof(ChainJumpRecord), 8));
    if (read == nullptr)
        return false;
    const ChainJumpRecord record = *read;
    if (record.block == nullptr || record.offset < 0 || record.offset >= 16 || record.size <= 0 ||
        record.position < record.offset || record.position > record.size)
    {
        ErrorString("Threaded graphics command: a chain jump without a valid block");
        return false;
    }
    SetReadBlock(static_cast<char*>(record.block), static_cast<std::uint32_t>(record.offset),
                 static_cast<std::uint32_t>(record.size), 0);
    return true;
}

void ChainedCommandStream::DropChunks()
{
    char* writer = m_WriterBuffer;
    const std::uint32_t writerSize = m_WriterSize;
    if (m_ReaderBuffer != nullptr && m_ReaderBuffer != writer)
        m_Allocator.Release(m_ReaderBuffer, m_ReaderSize);
    if (writer != nullptr)
        m_Allocator.Release(writer, writerSize);
    SetReadBlockState(nullptr, 0, 0, 0);
    StreamRingBuffer::SetWriteBlock(nullptr, 0);
    ResetPublishedTotals();
}

void ChainedCommandStream::ReleaseChunk(char* oldBlock, std::uint32_t oldSize, std::uint32_t, std::uint32_t,
                                        std::uint32_t, void* userData)
{
    static_cast<ChainedCommandStream*>(userData)->m_Allocator.Release(oldBlock, oldSize);
}
