#pragma once
// Brings the transform data of renderers up to date before culling. Each renderer type registers
// a transform job; the manager gives each type a transform-change system (types registered with
// the same job and job-data functions share one), and once a frame it runs every system's job
// over the transforms that changed since, with a job-data record stamped with the frame's update
// number and the renderer scene's world-bounds array. The jobs run on the job system's workers,
// several batches at once; each writes only the renderers of its own transforms and their own
// bounds entries. A renderer joining the scene is brought up to date alone, through its type's job
// over its one transform. Registration and updates run on the main thread.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Renderers/Renderer.h"

class RendererScene;

// What a transform job reads: the scene's world bounds, indexed by scene handle (null without a
// scene), and the update it belongs to.
struct RendererJobData
{
    AABB* sceneBounds;
    std::int32_t updateStamp;
};

using RendererTransformJob = void (*)(const RendererJobData& data, const TransformAccess* transforms,
                                      std::uint32_t count);
using RendererJobDataCreator = RendererJobData* (*)(RendererScene* scene, MemLabelIdentifier label);
using SingleRendererJobDataCreator = RendererJobData* (*)(RendererScene* scene, Renderer& renderer,
                                                          MemLabelIdentifier label);
using RendererJobDataFree = void (*)(RendererJobData* data, MemLabelIdentifier label);

// The job-data functions most renderer types register: a record over the scene's bounds (none
// without a scene) with stamp -1; the same for bringing one renderer up to date (no bounds while
// the renderer is not in the scene); and their release.
RendererJobData* CreateRendererJobData(RendererScene* scene, MemLabelIdentifier label);
RendererJobData* CreateSingleRendererJobData(RendererScene* scene, Renderer& renderer, MemLabelIdentifier label);
void FreeRendererJobData(RendererJobData* data, MemLabelIdentifier label);

class RendererUpdateManager
{
public:
    // Registers the type's job (replacing an earlier registration of the type); false, reported,
    // when there is no transform-change dispatch or it has no free system.
    bool RegisterRendererType(RendererType type, RendererTransformJob job, RendererJobDataCreator create,
                              SingleRendererJobDataCreator createSingle, RendererJobDataFree free);
    // The type's transform-change system; -1 when the type is not registered.
    std::int32_t GetSystemIndex(RendererType type) const;
    // Starts the next update and runs every system's job over its changed transforms.
    void UpdateChangedRenderers(RendererScene* scene);
    // Runs the renderer's type job over the renderer's own transform, as part of the current
    // update; false when its type has no job or the renderer has no transform.
    bool UpdateSingleRenderer(Renderer& renderer, RendererScene* scene);
    std::int32_t GetUpdateStamp() const { return m_UpdateStamp; }
    // Counts the frames in which a camera asked for motion vectors (the player's time step
    // increments it); renderers compare against it to tell whether their previous matrices are
    // those of the last such frame.
    std::int32_t GetMotionVectorFrame() const { return m_MotionVectorFrame; }
    void IncrementMotionVectorFrame() { ++m_MotionVectorFrame; }

private:
    struct TypeEntry
    {
        RendererTransformJob job = nullptr;
        RendererJobDataCreator create = nullptr;
        SingleRendererJobDataCreator createSingle = nullptr;
        RendererJobDataFree free = nullptr;
        std::int32_t systemIndex = -1;
    };

    TypeEntry m_Types[kRendererTypeIntermediate + 1];
    std::int32_t m_UpdateStamp = 0;
    std::int32_t m_MotionVectorFrame = 0;
};

// The process-wide manager, made on first use.
RendererUpdateManager& GetRendererUpdateManager();
