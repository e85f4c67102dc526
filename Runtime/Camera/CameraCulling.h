#pragma once
// The scene cull of a camera's per-frame render. Made at the start of the render, it culls the
// camera's view (the camera's "OnPreCull" first, so scripts can still move it); when the render
// ends, the camera's own intermediate renderers, which that render was to draw, are cleared.

#include "Runtime/Camera/Culling/SceneCulling.h"

class Camera;

class CameraFrameCull
{
public:
    CameraFrameCull(Camera& camera, int cullingFlags);
    ~CameraFrameCull();
    CameraFrameCull(const CameraFrameCull&) = delete;
    CameraFrameCull& operator=(const CameraFrameCull&) = delete;

    // False when the camera culled nothing (disabled, inactive or already culling).
    bool IsValid() const { return m_Valid; }
    const SceneCullResults& GetResults() const { return m_Results; }

private:
    Camera& m_Camera;
    SceneCullResults m_Results;
    bool m_Valid;
};
