#pragma once
// Brings the transform data of renderers up to date before culling. Each renderer type registers
// a transform job; the manager gives each type a transform-change system (types registered with
// the same job and job-data functions share one), and once a frame it runs every system's job
// over the transforms that changed since, with a job-data record stamped with the frame's update
// number. The jobs run on the job system's workers, several batches at once; each writes only the
// renderers of its own transforms. Registration and updates run on the main thread.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Renderers/Renderer.h"

// What a transform job reads: the update it belongs to.
struct RendererJobData
{
    std::int32_t updateStamp;
};

using RendererTransformJob = void (*)(const RendererJobData& data, const TransformAccess* transforms,
                                      std::uint32_t count);
using RendererJobDataCreator = RendererJobData* (*)(MemLabelIdentifier label);
using RendererJobDataFree = void (*)(RendererJobData* data, MemLabelIdentifier label);

// The job-data functions most renderer types register: a record with stamp -1, and its release.
RendererJobData* CreateRendererJobData(MemLabelIdentifier label);
void FreeRendererJobData(RendererJobData* data, MemLabelIdentifier label);

class RendererUpdateManager
{
public:
    // Registers the type's job (replacing an earlier registration of the type); false, reported,
    // when there is no transform-change dispatch or it has no free system.
    bool RegisterRendererType(RendererType type, RendererTransformJob job, RendererJobDataCreator create,
                              RendererJobDataFree free);
    // The type's transform-change system; -1 when the type is not registered.
    std::int32_t GetSystemIndex(RendererType type) const;
    // Starts the next update and runs every system's job over its changed transforms.
    void UpdateChangedRenderers();
    std::int32_t GetUpdateStamp() const { return m_UpdateStamp; }

private:
    struct TypeEntry
    {
        RendererTransformJob job = nullptr;
        RendererJobDataCreator create = nullptr;
        RendererJobDataFree free = nullptr;
        std::int32_t systemIndex = -1;
    };

    TypeEntry m_Types[kRendererTypeIntermediate + 1];
    std::int32_t m_UpdateStamp = 0;
};

// The process-wide manager, made on first use.
RendererUpdateManager& GetRendererUpdateManager();
