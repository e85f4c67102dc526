#pragma once
// LineRenderer (ClassID 120, renderer type 6): draws a strip through its points, given in world
// space or in its transform's local space, optionally closed back to the first point. Its points
// and its shape-and-colour settings live in blocks shared by reference count with the geometry
// jobs that read them: every change on the main thread goes to a private block first, so a job
// keeps the snapshot it was given. Before a camera draws the line, the renderer-type callback
// builds its strip for that camera into the device's dynamic geometry buffer; the render node
// then draws it from there. Main thread only, except the jobs.

#include <cstdint>

#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Renderers/LineGeometry.h"
#include "Runtime/Renderers/LineGeometryJobs.h"
#include "Runtime/Renderers/LineParameters.h"
#include "Runtime/Renderers/Renderer.h"

class Camera;

class LineRenderer : public Renderer
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(LineRenderer, Renderer, 120)

    explicit LineRenderer(MemLabelIdentifier label);
    // Gives up both blocks; a job still running keeps its own references.
    ~LineRenderer() override;

    // A new component: world space, not looped, the points (0, 0, 0) and (0, 0, 1), and the
    // settings of a new line.
    void Reset() override;
    // The parameters made private, then clamped: corner and cap vertices to 0..90, the width
    // multiplier to at least 0 (NaN becomes 0).
    void CheckConsistency() override;
    // Joins the renderer scene, then recomputes the bounds.
    void AwakeFromLoad(int awakeMode) override;

    // The points. A negative count is refused with an error and leaves no points; new points are
    // (0, 0, 0). Indices outside the points are refused with an error (reads give (0, 0, 0)).
    void SetPositionCount(int count);
    int GetPositionCount() const { return static_cast<int>(m_Positions->positions.size()); }
    void SetPosition(int index, const Vector3f& position);
    Vector3f GetPosition(int index) const;
    // Overwrites the first min(count, length) points; the count stays.
    void SetPositions(const Vector3f* positions, std::size_t length);
    // Copies min(count, length) points and returns how many; a shorter array is reported.
    int GetPositions(Vector3f* positions, std::size_t length) const;

    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetLoop(bool loop) { m_Loop = loop; }
    bool GetLoop() const { return m_Loop; }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The settings block, made private first; null, nothing changed, without memory for the copy.
    LineParameters* GetWritableParameters();
    const LinePositionsBlock& GetPositionsBlock() const { return *m_Positions; }
    const LineRendererCameraCache& GetCameraCache() const { return m_CameraCache; }
    // The vertices the strip takes with the current points and settings (0 below two points).
    std::uint64_t GetStripVertexCount() const;

    // The node of the strip last built for a camera: -1, no node, below two points or without
    // room for its draw block.
    std::int32_t PrepareRenderNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry) override;

    // The renderer-type callback of type 6: builds the strips of the visible line renderers for
    // the camera's state (its world-to-clip matrix and culling mask, and the given world-to-camera
    // matrix). Nothing without a camera or a device.
    static void PrepareGeometryForCamera(Renderer* const* renderers, std::uint64_t count, Camera* camera,
                                         const Matrix4x4f& worldToCamera);
    // The transform job of type 6: the world matrix and the bounds of the points in both spaces.
    static void UpdateTransformsJob(const RendererJobData& data, const TransformAccess* transforms,
                                    std::uint32_t count);

    // The rename of "m_WorldSpace", the transform job and the per-camera callback.
    static void InitializeClass();
    static void CleanupClass();
    // Attaches the factory and the class hooks to the core record of ClassID 120.
    static bool RegisterFactory();

    // Renderer's fields, then "m_Positions", "m_Parameters", "m_UseWorldSpace" and "m_Loop".
    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    // The points block, made private first; null without memory for the copy.
    LinePositionsBlock* GetWritablePositions();
    // The bounds follow the points: recomputed now, through the transform job when the type has
    // one, and into the renderer scene's entry while the renderer is in it.
    void BoundsChanged();
    // The bounds of the points under the world matrix, applied as the transform update of job.
    void ApplyLineTransform(const Matrix4x4f& worldMatrix, std::uint32_t transformType, const RendererJobData& job);
    // Asks the transform's change dispatch to hand this renderer's transform changes to the job.
    void WatchTransform();
    void FillGeometrySource(LineGeometrySource& source);

    LinePositionsBlock* m_Positions;
    LineParameters* m_Parameters;
    LineRendererCameraCache m_CameraCache;
    bool m_UseWorldSpace = true;
    bool m_Loop = false;
};
