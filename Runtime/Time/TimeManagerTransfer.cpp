// The time manager's stored form (four settings in the global-managers file) and its run-time
// state block for the cluster synchronisation.

#include <bit>
#include <cstring>

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/SerializeIO/BlockCachedReader.h"
#include "Runtime/SerializeIO/BlockCachedWriter.h"
#include "Runtime/Time/TimeManager.h"

// The state block is the machine's own byte order, which the cluster's machines share.
static_assert(std::endian::native == std::endian::little, "the time state block is little-endian");

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

namespace
{
// Packs values into the state block in order, booleans as one byte 0 or 1.
class SyncStateWriter
{
public:
    explicit SyncStateWriter(std::uint8_t* bytes) : m_Bytes(bytes) {}
    template <class T>
    void Value(const T& field)
    {
        std::memcpy(m_Bytes + m_Offset, &field, sizeof(T));
        m_Offset += sizeof(T);
    }
    void Flag(bool field) { Value(static_cast<std::uint8_t>(field ? 1 : 0)); }
    void Reserved(int size)
    {
        std::memset(m_Bytes + m_Offset, 0, size);
        m_Offset += size;
    }

private:
    std::uint8_t* m_Bytes;
    int m_Offset = 0;
};

// Unpacks the same layout; reserved bytes are skipped.
class SyncStateReader
{
public:
    explicit SyncStateReader(const std::uint8_t* bytes) : m_Bytes(bytes) {}
    template <class T>
    void Value(T& field)
    {
        std::memcpy(&field, m_Bytes + m_Offset, sizeof(T));
        m_Offset += sizeof(T);
    }
    void Flag(bool& field)
    {
        std::uint8_t byte = 0;
        Value(byte);
        field = byte != 0;
    }
    void Reserved(int size) { m_Offset += size; }

private:
    const std::uint8_t* m_Bytes;
    int m_Offset = 0;
};

template <class Holder, class Block>
void TransferHolder(Holder& holder, Block& block)
{
    block.Value(holder.m_CurFrameTime);
    block.Value(holder.m_LastFrameTime);
    block.Value(holder.m_Realtime);
    block.Value(holder.m_DeltaTime);
    block.Value(holder.m_UnscaledDeltaTime);
    block.Value(holder.m_SmoothDeltaTime);
    block.Value(holder.m_SmoothingWeight);
    block.Value(holder.m_InvDeltaTime);
}
} // namespace

template <class Self, class Block>
void TimeManager::TransferSyncState(Self& self, Block& block)
{
    block.Flag(self.m_FirstFrameAfterReset);
    block.Flag(self.m_FirstFrameAfterPause);
    block.Flag(self.m_FirstFixedFrameAfterReset);
    block.Value(self.m_FrameCount);
    block.Value(self.m_RenderFrameCount);
    block.Reserved(4);
    block.Value(self.m_CaptureFramerate);
    block.Value(self.m_ZeroTime);
    block.Value(self.m_RealZeroTime);
    block.Value(self.m_LevelLoadOffset);
    block.Reserved(1);
    block.Flag(self.m_InFixedTimeStep);
    block.Value(self.m_TimeScale);
    block.Value(self.m_MaximumTimestep);
    block.Value(self.m_MaximumParticleTimestep);
    block.Value(self.m_FramePacingBase);
    TransferHolder(self.m_DynamicTime, block);
    TransferHolder(self.m_FixedTime, block);
    TransferHolder(self.m_ActiveTime, block);
}

void TimeManager::WriteSyncState(BlockCachedWriter& writer) const
{
    std::uint8_t bytes[kSyncStateSize];
    SyncStateWriter block(bytes);
    TransferSyncState(*this, block);
    writer.Write(bytes, sizeof(bytes));
}

bool TimeManager::ReadSyncState(BlockCachedReader& reader)
{
    std::uint8_t bytes[kSyncStateSize];
    reader.Read(bytes, sizeof(bytes));
    if (reader.IsOutOfBounds())
        return false;
    SyncStateReader block(bytes);
    TransferSyncState(*this, block);
    return true;
}
