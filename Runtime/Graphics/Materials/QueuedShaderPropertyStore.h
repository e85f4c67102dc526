#pragma once
// A property store with an addition queue: new float, vector and matrix properties
// are queued with their name id and descriptor and folded into the store's groups in one pass
// before the store is handed to the device, so many additions cost one insertion pass rather than
// one shift of the later groups each. The value bytes the descriptors point at are the caller's
// business. Whoever owns the store (one thread).

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"

struct QueuedShaderProperty
{
    std::int32_t group; // 0 float, 1 vector, 2 matrix
    std::int32_t name;
    std::int32_t descriptor;
};

class QueuedShaderPropertyStore : public ShaderPropertyStore
{
public:
    explicit QueuedShaderPropertyStore(MemLabelIdentifier label);

    // Queues an addition; false, queueing nothing, for a group outside 0-2 (which the commit has
    // no room for).
    bool QueueProperty(int group, int name, std::int32_t descriptor);
    // Folds the queue into the store, then empties it (keeping its memory). When memory for the
    // store's arrays could not be had the queue is kept and the store is unchanged.
    void CommitQueuedProperties();
    // Whether an entry with this name and this group is queued.
    bool HasQueuedProperty(int name, int group) const;
    int GetQueuedCount() const { return static_cast<int>(m_Queue.size()); }

private:
    dynamic_array<QueuedShaderProperty> m_Queue;
};
