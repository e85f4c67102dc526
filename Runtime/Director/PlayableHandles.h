#pragma once
// The records behind playable graph, playable node and playable output handles, and their validity.
// Managed code holds handles by value: {record, version}. A record outlives the thing it designates;
// destroying the graph, node or output bumps the record's version and clears its target, so every
// handle made before then stops being valid. Version 0 is never given out: a handle with version 0
// was never created. Main thread only, like the scripting calls that pass handles.

#include <cstdint>

#include "Runtime/Director/PlayableGraph.h"

// Node flag bits.
enum PlayableNodeFlags : std::uint8_t
{
    kPlayableInputsLocked = 1 << 0,
    kPlayableWeightsLocked = 1 << 1,
    kPlayableNotDestroyable = 1 << 2,
};

struct PlayableNode
{
    PlayableGraph* graph = nullptr;
    std::uint8_t flags = 0;
};

struct PlayableOutput
{
    PlayableGraph* graph = nullptr;
};

template <class Target>
struct PlayableHandleRecord
{
    Target* target = nullptr;
    std::uint32_t version = 1;

    // Points the record at a new target; handles made for an earlier one stop being valid.
    void Attach(Target* newTarget)
    {
        Invalidate();
        target = newTarget;
    }
    void Invalidate()
    {
        target = nullptr;
        // Version 0 means "never created", so the count skips it when it wraps.
        if (++version == 0)
            version = 1;
    }
};

typedef PlayableHandleRecord<PlayableGraph> PlayableGraphRecord;
typedef PlayableHandleRecord<PlayableNode> PlayableNodeRecord;
typedef PlayableHandleRecord<PlayableOutput> PlayableOutputRecord;

template <class Target>
struct PlayableHandleOf
{
    PlayableHandleRecord<Target>* record = nullptr;
    std::uint32_t version = 0;

    // The record exists, designates something, and has not changed since the handle was made.
    bool IsValid() const
    {
        return record != nullptr && record->target != nullptr && record->version == version;
    }
    // Only for a valid handle.
    Target& Get() const { return *record->target; }
};

typedef PlayableHandleOf<PlayableGraph> HPlayableGraph;
typedef PlayableHandleOf<PlayableNode> HPlayable;
typedef PlayableHandleOf<PlayableOutput> HPlayableOutput;

// A handle to what the record designates now.
template <class Target>
PlayableHandleOf<Target> MakePlayableHandle(PlayableHandleRecord<Target>& record)
{
    return PlayableHandleOf<Target>{&record, record.version};
}
