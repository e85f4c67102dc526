#pragma once
// Camera (ClassID 20, sealed): the component that renders the scene from its game object's
// transform. Camera.cpp holds the component itself (fields, defaults, serialized form, lifecycle,
// registration with the render manager and the target texture); CameraProjection.cpp its matrices,
// viewport and coordinate conversions; CameraRenderSetup.cpp activating the target, the device
// matrices and the clear; CameraRendering.cpp the per-frame render entry.
//
// The matrices are caches: a dirty flag per matrix is set by every change of one of its inputs and
// cleared when the getter recomputes it; an implicit flag switches a matrix between computed from
// the camera and set by the caller. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/IntermediateNodeList.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class RenderTexture;
struct SceneCullResults;
struct SceneCullingParameters;
struct Plane;
class Transform;
struct ShaderPassContext;

// What Clear does.
enum CameraClearFlags : std::uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

// Render flags of the render entry points.
enum CameraRenderFlags : int
{
    // Render even when the camera is disabled (stand-alone renders).
    kCameraRenderManual = 0x1,
    // Let the render set-up activate the camera's target and viewport.
    kCameraRenderActivateTarget = 0x4,
};

// Culling flags of Camera::Cull.
enum CameraCullingFlags : int
{
    // Cull even when the camera is disabled or its game object inactive.
    kCameraCullStandalone = 0x1,
};

// The matrices a render sets up with.
struct CameraRenderMatrices
{
    Matrix4x4f view;
    Matrix4x4f projection;
    Vector3f position;
};

// A ray with a normalised direction.
struct CameraRay
{
    Vector3f origin;
    Vector3f direction;
};

class Camera final : public Behaviour
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Camera, Behaviour, 20)

    explicit Camera(MemLabelIdentifier label);
    ~Camera() override;

    // Attaches the factory and the class hooks of ClassID 20 (and the render manager's to the
    // graphics settings class); the run-time initialiser calls it, tests too.
    static bool RegisterFactory();
    // Handles "OnTransformChanged" and the older stored name of "orthographic".
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void CleanupBeforeDelete() override;

    // Serialized form (class version 2): the Behaviour's fields, then clear flags, background
    // colour, normalized viewport rect, near, far, field of view, orthographic, orthographic size,
    // depth, culling mask, rendering path, target texture, target display, target eye, HDR, MSAA,
    // forced render texture, occlusion culling, stereo convergence, separation and mirror mode.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // --- Settings (Camera.cpp) ---
    float GetDepth() const { return m_Depth; }
    // Stores the depth; a running camera leaves the render manager and joins it again so that it
    // is sorted by the new depth.
    void SetDepth(float depth);
    std::uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(std::uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    std::uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(std::uint32_t mask) { m_CullingMask = mask; }
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int display);
    float GetNear() const { return m_NearClipPlane; }
    float GetFar() const { return m_FarClipPlane; }
    void SetNear(float nearPlane);
    void SetFar(float farPlane);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    float GetAspect() const { return m_Aspect; }
    // Stores the aspect and stops following the pixel rectangle.
    void SetAspect(float aspect);
    int GetRenderingPath() const { return m_RenderingPath; }
    // Textures the camera must produce: 1 depth, 2 depth and normals, 4 motion vectors.
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Motion vectors without depth get depth added, with a warning.
    void SetDepthTextureMode(int flags);
    bool IsRendering() const { return m_IsRendering; }

    // The target texture resolved (null for the screen or a texture that is gone).
    RenderTexture* GetTargetTexture() const;
    // A texture (its surfaces created) or null for the back buffer; a running camera that is not
    // being rendered moves between the render manager's on-screen and off-screen lists.
    void SetTargetTexture(RenderTexture* texture);
    // The texture the camera renders into this frame (null for the back buffer).
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }

    // The transform moved: the view matrix follows it on its next use.
    void TransformChanged();
    // While the aspect is implicit: the pixel rectangle's width / height (1 for height 0).
    void UpdateImplicitAspect();

    // --- Projection, matrices and viewport (CameraProjection.cpp) ---
    Vector3f GetPosition() const;
    void CalculateWorldToCameraMatrix(Matrix4x4f& out) const;
    const Matrix4x4f& GetWorldToCameraMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    const Matrix4x4f& GetProjectionMatrix();
    // A custom projection; one without oblique terms also stands for the non-oblique projection.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetNonObliqueProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    const Matrix4x4f& GetCullingMatrix();
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    // The near and far distances the projection in use really has.
    float GetProjectionNear();
    float GetProjectionFar();
    void GetRenderMatrices(CameraRenderMatrices& out);

    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees);
    void ResetFieldOfView();
    void ResetAspect();

    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The viewport in pixels of the target, never outside it and never of negative size.
    Rectf GetPixelRect() const;
    RectInt GetPixelRectInt() const;
    void SetPixelRect(const Rectf& rect);
    // The rectangle the camera renders into: its pixel rectangle unless it renders into an
    // intermediate texture of its own.
    Rectf GetRenderRectangle() const;
    // False for a degenerate viewport, planes, size or field of view.
    bool IsViewportRectValid() const;

    // Screen points are pixels from the bottom left of the target with z the distance in front of
    // the camera; viewport points the same over the pixel rectangle in 0..1. A point that cannot
    // be projected gives (0, 0, 0) (and false where asked).
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* succeeded = nullptr);
    Vector3f ScreenToWorldPoint(const Vector3f& point);
    Vector3f WorldToViewportPoint(const Vector3f& point);
    Vector3f ViewportToWorldPoint(const Vector3f& point);
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    CameraRay ScreenPointToRay(float x, float y);
    CameraRay ViewportPointToRay(float x, float y);

    // The view-projection history of motion vectors, in the device's projection convention: both
    // become the current matrices when the camera joins the render manager; a render records the
    // one it used; once per frame the recorded one becomes the previous one.
    void InitViewProjectionHistory();
    void RecordViewProjectionMatrix(const Matrix4x4f& matrix) { m_RecordedViewProjectionMatrix = matrix; }
    void ShiftViewProjectionHistory() { m_PreviousViewProjectionMatrix = m_RecordedViewProjectionMatrix; }
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }

    // --- Render set-up (CameraRenderSetup.cpp) ---
    // Binds the camera's target; true when it is the back buffer.
    bool ActivateTargetBuffers();
    // Binds the target and sets the device viewport to the camera's rectangle on it.
    void SetActiveTargetAndViewport();
    void SetupRender(ShaderPassContext& context, int renderFlags);
    void SetupRenderWithMatrices(ShaderPassContext& context, const CameraRenderMatrices& matrices, int renderFlags);
    // Clears the camera's rectangle of its target by the clear flags with the background colour.
    void Clear(bool colourOnly = false);

    // --- Culling (CameraCulling.cpp) ---
    // The camera's part of a scene cull: culling matrix and position, six planes (near and far
    // from the transform while the view is implicit), culling mask and layer cull distances.
    void CalculateCullingParameters(SceneCullingParameters& out);
    // The six planes of the matrix; while the view is implicit (or fromTransform), near and far
    // come from the transform with far distance farDistance. baseFar: the far plane's distance
    // term without farDistance.
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& matrix, float& baseFar, bool fromTransform,
                                float farDistance);
    // Culls the scene for the camera's view: "OnPreCull", then, unless the camera is disabled or
    // inactive (and not kCameraCullStandalone), its parameters, the scene's and the camera's node
    // lists and the cull. False when nothing was culled (the results are then not valid).
    bool Cull(SceneCullResults& results, int cullingFlags);
    bool IsCulling() const { return m_IsCulling; }
    // The renderers drawn by this camera's next render only.
    IntermediateNodeList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Resize(0); }

    // --- Rendering (CameraRendering.cpp) ---
    // The per-frame render: nothing for an invalid viewport, a warning for a camera that is
    // already rendering. A camera with final image filters draws into a pooled intermediate of
    // its pixel size, which the filters then carry into its target.
    void Render(ShaderPassContext& context, int renderFlags);

    // The behaviours' image filters that post-process the camera's picture.
    void AddImageFilter(const ImageFilter& filter) { m_ImageFilters.AddImageFilter(filter); }
    void RemoveImageFilter(const ImageFilter& filter) { m_ImageFilters.RemoveImageFilter(filter); }
    bool HasImageFilters() const { return m_ImageFilters.HasImageFilters(); }
    const ImageFilters& GetImageFilters() const { return m_ImageFilters; }

private:
    friend struct CameraTestAccess;

    void MarkProjectionDirty();
    void RefreshWorldToCamera();
    void RefreshProjection();
    Transform* GetOwnTransform() const;
    // The area the viewport rectangle is a fraction of: the target texture, or the target display,
    // or the screen.
    Rectf GetTargetArea() const;
    bool Unproject(const Vector3f& screen, Vector3f& out);
    // Leaves the render manager and joins it again (re-sorting or moving between its lists).
    void ReAddToRenderManager();

    void AddToManager() override;
    void RemoveFromManager() override;
    // The intermediate the final filters read, taken from the pool; null without final filters.
    RenderTexture* TakeFinalFilterIntermediate() const;

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_NonObliqueProjectionMatrix;
    Matrix4x4f m_CullingMatrix;
    Matrix4x4f m_PreviousViewProjectionMatrix;
    Matrix4x4f m_RecordedViewProjectionMatrix;
    float m_FieldOfView = 60.0f;
    PPtr<RenderTexture> m_TargetTexture;
    int m_TargetDisplay = 0;
    int m_TargetEye = 3;
    std::uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    std::uint32_t m_CullingMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    float m_OrthographicSize = 5.0f;
    float m_NearClipPlane = 0.3f;
    float m_FarClipPlane = 1000.0f;
    int m_RenderingPath = -1;
    float m_Aspect = 1.0f;
    int m_DepthTextureMode = 0;
    bool m_WorldToCameraDirty = true;
    bool m_ProjectionDirty = true;
    bool m_WorldToClipDirty = true;
    bool m_NonObliqueProjectionDirty = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitNonObliqueProjection = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_HDR = true;
    bool m_AllowMSAA = true;
    bool m_ForceIntoRT = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    bool m_StereoMirrorMode = false;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    IntermediateNodeList m_IntermediateRenderers;
    ImageFilters m_ImageFilters;
};
