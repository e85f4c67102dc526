#pragma once
// A batch of objects to delete together under one hold of the instance-ID lock. It lives on the
// stack of the destroying call and holds at most 256 objects: adding to a full batch commits it
// first. Committing unregisters (destroyed event, removal from the instance-ID map) and then
// destructs and frees every queued object, in queue order. Main thread only.
//
// DestroyObjectsByInstanceID deletes by ID in the same batches, for the unload of assets that
// nothing references.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"

class Object;

struct BatchDelete
{
    static constexpr std::uint64_t kMaxCapacity = 256;

    std::uint64_t capacity = 0;
    std::uint64_t count = 0;
    Object* items[kMaxCapacity];

    explicit BatchDelete(std::uint64_t requested) { Reset(requested); }
    BatchDelete(const BatchDelete&) = delete;
    BatchDelete& operator=(const BatchDelete&) = delete;

    // Empty, with capacity min(requested, 256).
    void Reset(std::uint64_t requested);
    // Queues a live object; a persistent object first forgets its file association. A full batch
    // is committed and reset to 256 before the object is stored.
    void Add(Object* object);
    // Deletes every queued object in order, then empties the batch (capacity kept).
    void Commit();
};

// Deletes the objects of the IDs that are in memory (nothing is loaded; other IDs are skipped), in
// the IDs' order, in runs of at most 256: each run looks its IDs up first, then unregisters and
// frees what it found under one hold of the instance-ID lock. The objects keep their place in
// their files, so a later reference loads them again. The caller makes sure that no other thread
// creates or destroys objects meanwhile.
void DestroyObjectsByInstanceID(const InstanceID* ids, int count);
