// What a camera hands to scene culling: its planes, masks and layer distances, and its node lists.

#include "Runtime/Camera/CameraCulling.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraMessages.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kNearPlane = 4;
constexpr int kFarPlane = 5;
}

void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& matrix, float& baseFar, bool fromTransform,
                                    float farDistance)
{
    ExtractProjectionPlanes(matrix, planes);
    if (!m_ImplicitWorldToCamera && !fromTransform)
    {
        baseFar = planes[kFarPlane].distance - farDistance;
        return;
    }
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Vector3f f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(f);
    f = length > 1e-5f ? f / length : Vector3f(0, 0, 0);
    const Vector3f p(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    const float fp = Dot(f, p);
    planes[kNearPlane] = Plane(-f, fp - m_NearClipPlane);
    planes[kFarPlane] = Plane(f, -fp + farDistance);
    baseFar = -fp;
}

void Camera::CalculateCullingParameters(SceneCullingParameters& out)
{
    const Matrix4x4f cullingMatrix = GetCullingMatrix();
    out.cullingPosition = GetPosition();
    float baseFar = 0.0f;
    CalculateFrustumPlanes(out.cullingPlanes, cullingMatrix, baseFar, false, m_FarClipPlane);
    out.cullingPlaneCount = 6;
    out.cullingMask = m_CullingMask;
    // No per-layer distances are set: every layer ends at the far plane.
    for (float& distance : out.layerCullDistances)
        distance = m_FarClipPlane + baseFar;
    out.layerCullMode = kLayerCullPlanar;
}

bool Camera::Cull(SceneCullResults& results, int cullingFlags)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return false;
    }
    if (!IsViewportRectValid())
        return false;
    MessageData data{nullptr, 0, nullptr};
    SendMessageAny(kOnPreCull, data);
    GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActiveInHierarchy() && GetEnabled();
    if (!active && (cullingFlags & kCameraCullStandalone) == 0)
        return false;
    m_IsCulling = true;
    CalculateCullingParameters(results.parameters);
    CullingNodeList* lists = results.parameters.nodeLists;
    if (CullingSceneSource* scene = GetCullingSceneSource())
        scene->GetSceneNodeLists(lists[kStaticSceneNodes], lists[kDynamicSceneNodes], lists[kSceneIntermediateNodes]);
    lists[kCameraIntermediateNodes] = {m_IntermediateRenderers.GetBounds(), m_IntermediateRenderers.GetNodes(),
                                       m_IntermediateRenderers.GetNodeCount()};
    const bool reserved = results.ReserveOutput();
    if (reserved)
        CullScene(results);
    else
        ErrorStringObject("The visible lists of the cull could not be allocated.", GetInstanceID());
    m_IsCulling = false;
    return reserved;
}

CameraFrameCull::CameraFrameCull(Camera& camera, int cullingFlags)
    : m_Camera(camera), m_Valid(camera.Cull(m_Results, cullingFlags))
{
}

CameraFrameCull::~CameraFrameCull()
{
    m_Camera.ClearIntermediateRenderers();
}
