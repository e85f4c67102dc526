#include "Runtime/Camera/Camera.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Named by the library's link options: every program linking the module keeps the camera class.
extern "C" const char MoxelCameraClassLinked = 0;

namespace
{
constexpr ClassID kCameraClassID = 20;
// The graphics settings global manager: the render manager lives as long as its class.
constexpr ClassID kGraphicsSettingsClassID = 30;
// The bit of the awake modes that says the object was just read from a file.
constexpr int kLoadedFromDiskFlag = 1;
constexpr int kDepthTextureDepth = 1;
constexpr int kDepthTextureMotionVectors = 4;
constexpr TransferMetaFlags kColorMetaFlags = 0x200000;
constexpr TransferMetaFlags kCullingMaskMetaFlags = 0x400001;

// The layer mask as it is stored: one "m_Bits" field in a "BitField" node of version 2.
struct CameraCullingMaskField
{
    std::uint32_t& bits;
};

void ReceiveTransformChanged(Object* receiver, std::int32_t, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

void RegisterCameraEntry(void*)
{
    Camera::RegisterFactory();
}

void RemoveCameraEntry(void*)
{
    AttachCoreClassHooks(kCameraClassID, nullptr, nullptr, nullptr);
    AttachCoreClassFactory(kCameraClassID, nullptr, 0);
    AttachCoreClassHooks(kGraphicsSettingsClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_CameraEntry(&RegisterCameraEntry, &RemoveCameraEntry);
} // namespace

template <>
struct SerializeTraits<CameraCullingMaskField>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    static void Transfer(CameraCullingMaskField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.bits, "m_Bits", kCullingMaskMetaFlags);
    }
};

Camera::Camera(MemLabelIdentifier label) : Behaviour(label)
{
    // A new camera is enabled; detached, nothing registers yet.
    Behaviour::SetEnabled(true);
    for (Matrix4x4f* matrix : {&m_WorldToCameraMatrix, &m_ProjectionMatrix, &m_WorldToClipMatrix,
                               &m_NonObliqueProjectionMatrix, &m_CullingMatrix, &m_PreviousViewProjectionMatrix,
                               &m_RecordedViewProjectionMatrix})
        matrix->SetIdentity();
}

Camera::~Camera() = default;

bool Camera::RegisterFactory()
{
    // The graphics settings class brings the render manager into being at engine start and takes
    // it away at shutdown, whether or not a graphics settings object exists.
    return AttachCoreClassHooks(kGraphicsSettingsClassID, &CreateRenderManager, nullptr, &DestroyRenderManager) &&
           AttachCoreClassHooks(kCameraClassID, &Camera::InitializeClass, nullptr, nullptr) &&
           AttachCoreClassFactory(kCameraClassID, &ProduceClassObject<Camera>, static_cast<std::int32_t>(sizeof(Camera)));
}

void Camera::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Camera>(), kOnTransformChanged, &ReceiveTransformChanged,
                                                GetNonObjectType(100000));
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
}

void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    // 49/255, 77/255, 121/255 as stored.
    m_BackGroundColor = ColorRGBAf(0.192157f, 0.301961f, 0.474510f, 0.0f);
    m_Depth = 0.0f;
    m_NearClipPlane = 0.3f;
    m_FarClipPlane = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kCameraClearSkybox;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_WorldToCameraDirty = true;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
    m_NonObliqueProjectionDirty = true;
}

void Camera::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Loaded fields may have changed depth or target: a running camera is sorted again.
    if ((awakeMode & kLoadedFromDiskFlag) == 0 && IsAddedToManager())
        ReAddToRenderManager();
    m_NonObliqueProjectionDirty = true;
    m_WorldToClipDirty = true;
    m_ProjectionDirty = true;
    m_WorldToCameraDirty = true;
    UpdateImplicitAspect();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::min(m_RenderingPath, 3);
    if (m_RenderingPath < 0)
        m_RenderingPath = -1;
    if (!m_Orthographic && m_NearClipPlane < 0.01f)
        m_NearClipPlane = 0.01f;
    if (m_FarClipPlane < m_NearClipPlane + 0.01f)
        m_FarClipPlane = m_NearClipPlane + 0.01f;
}

void Camera::CleanupBeforeDelete()
{
    Super::CleanupBeforeDelete();
    m_CurrentTargetTexture = nullptr;
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManager())
        manager->AddCamera(this);
    UpdateImplicitAspect();
    InitViewProjectionHistory();
}

void Camera::SetDepthTextureMode(int flags)
{
    if ((flags & kDepthTextureMotionVectors) != 0 && (flags & kDepthTextureDepth) == 0)
    {
        ReportLogMessage("Motion vectors require depth texture. Adding this flag to depthTexureMode", 0, __FILE__,
                         __LINE__, kLogModeWarning, GetInstanceID(), 0, 0);
        flags |= kDepthTextureDepth;
    }
    m_DepthTextureMode = flags;
}

void Camera::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCamera(this);
    ClearIntermediateRenderers();
}

void Camera::ReAddToRenderManager()
{
    RenderManager* manager = GetRenderManager();
    if (manager == nullptr)
        return;
    manager->RemoveCamera(this);
    manager->AddCamera(this);
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && GetEnabled() && IsAddedToManager())
        ReAddToRenderManager();
}

void Camera::SetTargetDisplay(int display)
{
    m_TargetDisplay = display;
    UpdateImplicitAspect();
}

void Camera::SetNear(float nearPlane)
{
    m_NearClipPlane = nearPlane;
    MarkProjectionDirty();
}

void Camera::SetFar(float farPlane)
{
    m_FarClipPlane = farPlane;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::UpdateImplicitAspect()
{
    if (!m_ImplicitAspect)
        return;
    const Rectf rect = GetPixelRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
}

RenderTexture* Camera::GetTargetTexture() const
{
    return static_cast<RenderTexture*>(
        InstanceIDToObjectOfType(m_TargetTexture.GetInstanceID(), TypeOf<RenderTexture>()));
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    const InstanceID id = texture != nullptr ? texture->GetInstanceID() : 0;
    if (id == m_TargetTexture.GetInstanceID())
        return;
    m_TargetTexture.SetInstanceID(id);
    m_CurrentTargetTexture = texture;
    UpdateImplicitAspect();
    // The render manager keeps textured and screen cameras apart; a camera that is being rendered
    // keeps its place until the pass ends.
    if (IsAddedToManager() && !m_IsRendering)
        ReAddToRenderManager();
}

void Camera::MarkProjectionDirty()
{
    m_ProjectionDirty = true;
    m_NonObliqueProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::TransformChanged()
{
    m_WorldToCameraDirty = true;
    m_WorldToClipDirty = true;
}

Transform* Camera::GetOwnTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        transfer.TransferWithTypeString(m_TargetTexture, "m_TargetTexture", "PPtr<RenderTexture>");
        return;
    }
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kColorMetaFlags);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClipPlane, "near clip plane");
    transfer.Transfer(m_FarClipPlane, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    CameraCullingMaskField cullingMask{m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.TransferWithTypeString(m_TargetTexture, "m_TargetTexture", "PPtr<RenderTexture>");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Camera)
