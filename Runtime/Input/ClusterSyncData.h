#pragma once
// The cluster's sync payload, which the master sends every slave every frame: the script random
// generator's four words, the input state block, the time state block and every cluster input's
// block, in this order and in this machine's byte order, with no header (the alignment of the input
// block counts from the payload's start). The parts are taken from and applied to the targets, the
// engine's own managers in the player.
//
// Reading checks the payload before it applies it: the random words and every fixed-size part
// must be there, the input block must have its layout, and the parts together must fill the
// received bytes exactly; a payload that does not is reported and refused (false) and changes
// nothing.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class ClusterInputManager;
class InputManager;
class Rand;
class TimeManager;

struct ClusterSyncTargets
{
    Rand* random = nullptr;
    InputManager* input = nullptr;
    TimeManager* time = nullptr;
    ClusterInputManager* clusterInputs = nullptr;

    bool IsComplete() const { return random != nullptr && input != nullptr && time != nullptr; }
};

// The player's own: the scripts' generator and the loaded managers (the cluster input manager may
// be missing: it then writes and reads nothing).
ClusterSyncTargets GetEngineClusterSyncTargets();

// The payload, exactly the bytes written; false when a target is missing.
bool WriteClusterSyncData(const ClusterSyncTargets& targets, dynamic_array<std::uint8_t>& payload);
bool ReadClusterSyncData(const ClusterSyncTargets& targets, const std::uint8_t* payload, std::size_t size);
