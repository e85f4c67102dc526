#pragma once
// ClusterInputManager: the global manager of cluster inputs (ClassID 236, manager slot 17). It
// holds the inputs stored with the game's global managers and those scripts add at run time, reads
// their devices once a frame on the master (UpdateInputs) and writes and reads their sync state for
// the cluster synchronisation. It exists as data only when the game was built with cluster
// rendering. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Input/ClusterInput.h"

class ClusterInputManager : public GlobalGameManager
{
    MOXEL_DECLARE_OBJECT_CLASS(ClusterInputManager, GlobalGameManager)

    static constexpr ClassID kClassID = 236;

    explicit ClusterInputManager(MemLabelIdentifier label);
    ~ClusterInputManager() override = default;

    // The first stored input of the name, else the first added one; null for none.
    ClusterInput* FindInput(const core::string& name);
    // Adds a run-time input; false (with a printed line) when the name is taken.
    bool AddInput(const core::string& name, const core::string& deviceName, const core::string& serverUrl,
                  std::int32_t index, std::int32_t type);
    // Redefines a run-time input; false (with a printed line) for a stored or unknown one.
    bool EditInput(const core::string& name, const core::string& deviceName, const core::string& serverUrl,
                   std::int32_t index, std::int32_t type);
    // Whether the input's device exists and is connected to its server; creates no device.
    bool CheckConnectionToServer(const core::string& name);
    // Reads every input's device: the stored inputs, then the added ones.
    void UpdateInputs();

    // Every input's 33-byte block, the stored inputs then the added ones, with no count or names;
    // the reader fills as many of its own inputs as it holds, in the same order.
    void WriteSyncState(StreamWriteTransfer& transfer);
    void ReadSyncState(StreamReadTransfer& transfer);
    // The size WriteSyncState writes.
    std::size_t GetSyncStateSize() const;

    bool IsDataPresent() const override;
    void Reset() override;

    const dynamic_array<ClusterInput>& GetInputs() const { return m_Inputs; }
    dynamic_array<ClusterInput>& GetInputs() { return m_Inputs; }
    const dynamic_array<ClusterInput>& GetRuntimeInputs() const { return m_RuntimeInputs; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    dynamic_array<ClusterInput> m_Inputs;
    dynamic_array<ClusterInput> m_RuntimeInputs;
};

// The manager of slot 17, or null when it is not loaded.
ClusterInputManager* GetClusterInputManagerPtr();
