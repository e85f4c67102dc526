#pragma once
// LODGroupManager: chooses, per camera, which level of detail each registered LOD group draws.
// Its first piece holds what the active quality level pushes into it: the LOD bias (the
// selection metric's divisor) and the most detailed LOD level any group may use. Groups, cameras
// and the selection itself come with the LOD group component. One global instance exists between
// the runtime's initialisation and its clean-up; main thread.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class LODGroupManager
{
public:
    explicit LODGroupManager(MemLabelIdentifier label) : m_MemoryLabel(label) {}

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    std::int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(std::int32_t level) { m_MaximumLODLevel = level; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemoryLabel; }

private:
    MemLabelIdentifier m_MemoryLabel;
    float m_LODBias = 1.0f;
    std::int32_t m_MaximumLODLevel = 0;
};

// The global manager, or null outside the runtime's life.
LODGroupManager* GetLODGroupManager();
// The global manager's life, run by the runtime's initialise and clean-up table; exposed for tests.
void CreateLODGroupManager();
void DestroyLODGroupManager();
