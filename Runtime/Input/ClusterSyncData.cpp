#include "Runtime/Input/ClusterSyncData.h"

#include <cstring>

#include "Runtime/BaseClasses/MemoryCacheWriter.h"
#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/SerializeIO/MemoryCacheReader.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
constexpr std::size_t kRandomStateSize = 16;

std::size_t ClusterInputsSize(const ClusterSyncTargets& targets)
{
    return targets.clusterInputs != nullptr ? targets.clusterInputs->GetSyncStateSize() : 0;
}

bool Refuse(const char* why)
{
    ErrorString(why);
    return false;
}

void CopyWrittenBytes(MemoryCacheWriter& cacher, dynamic_array<std::uint8_t>& bytes)
{
    const std::uint64_t size = cacher.GetWrittenSize();
    bytes.resize(static_cast<std::size_t>(size));
    std::uint8_t** blocks = cacher.GetCacheBlocks();
    for (std::uint64_t offset = 0; offset < size; offset += MemoryCacheWriter::kBlockSize)
    {
        const std::uint64_t piece = size - offset < MemoryCacheWriter::kBlockSize ? size - offset
                                                                                  : MemoryCacheWriter::kBlockSize;
        std::memcpy(bytes.data() + offset, blocks[offset / MemoryCacheWriter::kBlockSize], piece);
    }
}
} // namespace

ClusterSyncTargets GetEngineClusterSyncTargets()
{
    ClusterSyncTargets targets;
    targets.random = &GetScriptingRand();
    targets.input = GetInputManagerPtr();
    targets.time = GetTimeManagerPtr();
    targets.clusterInputs = GetClusterInputManagerPtr();
    return targets;
}

bool WriteClusterSyncData(const ClusterSyncTargets& targets, dynamic_array<std::uint8_t>& payload)
{
    payload.clear();
    if (!targets.IsComplete())
        return false;
    MemoryCacheWriter cacher(kMemTempAlloc);
    StreamWriteTransfer writer;
    writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
    std::uint32_t words[4];
    std::memcpy(words, targets.random->GetState(), sizeof(words));
    for (std::uint32_t& word : words)
        writer.TransferBasicData(word);
    targets.input->WriteSyncState(writer);
    targets.time->WriteSyncState(writer.GetCachedWriter());
    if (targets.clusterInputs != nullptr)
        targets.clusterInputs->WriteSyncState(writer);
    writer.GetCachedWriter().Finish();
    CopyWrittenBytes(cacher, payload);
    return true;
}

namespace
{
// A reader over bytes held in memory, bound to all of them.
class PayloadReader
{
public:
    PayloadReader(const std::uint8_t* payload, std::size_t size)
        : m_Block(const_cast<std::uint8_t*>(payload)), m_Source(&m_Block, size, size == 0 ? 1 : size)
    {
        m_Reader.SetupRead(kNoTransferFlags, kMemClusterRenderer);
        m_Reader.Bind(m_Source, 0, size);
    }
    StreamReadTransfer& Get() { return m_Reader; }

private:
    std::uint8_t* m_Block;
    MemoryCacheReader m_Source;
    StreamReadTransfer m_Reader;
};

// The input state as it was, to put back when the rest of a payload is refused.
dynamic_array<std::uint8_t> SaveInputState(InputManager& input)
{
    MemoryCacheWriter cacher(kMemTempAlloc);
    StreamWriteTransfer writer;
    writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
    input.WriteSyncState(writer);
    writer.GetCachedWriter().Finish();
    dynamic_array<std::uint8_t> saved(kMemTempAlloc);
    CopyWrittenBytes(cacher, saved);
    return saved;
}
} // namespace

bool ReadClusterSyncData(const ClusterSyncTargets& targets, const std::uint8_t* payload, std::size_t size)
{
    if (!targets.IsComplete() || payload == nullptr)
        return false;
    const std::size_t tail = TimeManager::kSyncStateSize + ClusterInputsSize(targets);
    if (size < kRandomStateSize + tail)
        return Refuse("Cluster sync data is shorter than its fixed parts; the frame's state is not applied.");
    const dynamic_array<std::uint8_t> savedInput = SaveInputState(*targets.input);
    PayloadReader payloadReader(payload, size);
    StreamReadTransfer& reader = payloadReader.Get();
    std::uint32_t words[4];
    for (std::uint32_t& word : words)
        reader.TransferBasicData(word);
    // The input block checks its own layout and changes nothing when it does not hold.
    if (!targets.input->ReadSyncState(reader) || reader.IsOutOfBounds())
    {
        reader.EndRead();
        return Refuse("Cluster sync data holds no valid input state; the frame's state is not applied.");
    }
    // What follows must be exactly the time and cluster input blocks.
    const std::uint64_t afterInput = reader.GetCachedReader().GetPosition();
    if (afterInput > size || size - afterInput != tail)
    {
        reader.EndRead();
        PayloadReader restore(savedInput.data(), savedInput.size());
        targets.input->ReadSyncState(restore.Get());
        restore.Get().EndRead();
        return Refuse("Cluster sync data does not match this machine's time and cluster input blocks; the frame's "
                      "state is not applied.");
    }
    targets.time->ReadSyncState(reader.GetCachedReader());
    if (targets.clusterInputs != nullptr)
        targets.clusterInputs->ReadSyncState(reader);
    reader.EndRead();
    targets.random->SetState(words);
    return true;
}
