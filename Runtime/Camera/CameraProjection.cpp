// The camera's matrices, viewport and coordinate conversions. Every matrix is rebuilt inside the
// getter that needs it, at most once after a change of its inputs.

#include <cmath>

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ScreenSpaceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"

namespace
{
// The float nearest 1e-5 and 1e-6; 1e-7 bounds the homogeneous w of a projected point.
constexpr float kViewportEpsilon = 0.00001f;
constexpr float kSizeEpsilon = 0.000001f;
constexpr float kWEpsilon = 0.0000001f;
// The depth in normalized device coordinates at which screen points are unprojected.
constexpr float kUnprojectDepth = 0.95f;

struct Vector4
{
    float x, y, z, w;
};

Vector4 Apply(const Matrix4x4f& m, const Vector3f& p, float w)
{
    Vector4 out;
    out.x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3) * w;
    out.y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3) * w;
    out.z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3) * w;
    out.w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3) * w;
    return out;
}

Vector3f Column(const Matrix4x4f& m, int column)
{
    return Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column));
}

float DotProduct(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

bool IsAffine(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}

Vector3f Normalized(const Vector3f& v)
{
    const float length = Length(v.x, v.y, v.z);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}
} // namespace

Vector3f Camera::GetPosition() const
{
    Transform* transform = GetOwnTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void Camera::CalculateWorldToCameraMatrix(Matrix4x4f& out) const
{
    Matrix4x4f worldToLocal;
    if (Transform* transform = GetOwnTransform())
        worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    else
        worldToLocal.SetIdentity();
    // Camera space looks down -z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(flip, worldToLocal, out);
}

void Camera::RefreshWorldToCamera()
{
    if (m_WorldToCameraDirty && m_ImplicitWorldToCamera)
        CalculateWorldToCameraMatrix(m_WorldToCameraMatrix);
    m_WorldToCameraDirty = false;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    RefreshWorldToCamera();
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f out;
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), out);
    return out;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = false;
    m_WorldToClipDirty = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_WorldToCameraDirty = true;
    m_WorldToClipDirty = true;
}

namespace
{
void BuildProjection(Matrix4x4f& out, bool orthographic, float size, float fieldOfView, float aspect, float nearPlane,
                     float farPlane)
{
    if (orthographic)
        out.SetOrtho(-size * aspect, size * aspect, -size, size, nearPlane, farPlane);
    else
        out.SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
}
} // namespace

void Camera::RefreshProjection()
{
    if (m_ProjectionDirty && m_ImplicitProjection)
    {
        BuildProjection(m_ProjectionMatrix, m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect,
                        m_NearClipPlane, m_FarClipPlane);
        m_ProjectionDirty = false;
    }
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    RefreshProjection();
    return m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_WorldToClipDirty = true;
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_NonObliqueProjectionMatrix = matrix;
        m_ImplicitNonObliqueProjection = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ImplicitNonObliqueProjection = true;
    MarkProjectionDirty();
}

const Matrix4x4f& Camera::GetNonObliqueProjectionMatrix()
{
    if (m_NonObliqueProjectionDirty && m_ImplicitNonObliqueProjection)
    {
        BuildProjection(m_NonObliqueProjectionMatrix, m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect,
                        m_NearClipPlane, m_FarClipPlane);
        m_NonObliqueProjectionDirty = false;
    }
    return m_NonObliqueProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    RefreshWorldToCamera();
    if (m_WorldToClipDirty)
    {
        MultiplyMatrices4x4(GetProjectionMatrix(), m_WorldToCameraMatrix, m_WorldToClipMatrix);
        m_WorldToClipDirty = false;
    }
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix()
{
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_ImplicitCullingMatrix = true;
}

namespace
{
// A custom projection with off-centre or skewing terms has no planes to read back.
bool HasOnlyStandardTerms(const Matrix4x4f& p)
{
    return p.Get(0, 1) == 0.0f && p.Get(0, 2) == 0.0f && p.Get(1, 0) == 0.0f && p.Get(1, 2) == 0.0f &&
           p.Get(2, 0) == 0.0f && p.Get(2, 1) == 0.0f;
}
} // namespace

float Camera::GetProjectionNear()
{
    const Matrix4x4f& p = GetProjectionMatrix();
    if (m_ImplicitProjection || !HasOnlyStandardTerms(p))
        return m_NearClipPlane;
    // The distance of the plane row 3 + row 2.
    return -(p.Get(2, 3) + p.Get(3, 3)) /
           Length(p.Get(2, 0) + p.Get(3, 0), p.Get(2, 1) + p.Get(3, 1), p.Get(2, 2) + p.Get(3, 2));
}

float Camera::GetProjectionFar()
{
    const Matrix4x4f& p = GetProjectionMatrix();
    if (m_ImplicitProjection || !HasOnlyStandardTerms(p))
        return m_FarClipPlane;
    // The distance of the plane row 3 - row 2.
    return (p.Get(3, 3) - p.Get(2, 3)) /
           Length(p.Get(3, 0) - p.Get(2, 0), p.Get(3, 1) - p.Get(2, 1), p.Get(3, 2) - p.Get(2, 2));
}

void Camera::GetRenderMatrices(CameraRenderMatrices& out)
{
    out.view = GetWorldToCameraMatrix();
    out.projection = GetProjectionMatrix();
    out.position = Column(GetCameraToWorldMatrix(), 3);
}

void Camera::InitViewProjectionHistory()
{
    Matrix4x4f projection = GetProjectionMatrix();
    // The convention of the device that renders, as the device's own projection is converted.
    const GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr)
        device = GetCurrentGfxDevice();
    if (device != nullptr)
        device->CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps()->glStyleClipSpace, false);
    MultiplyMatrices4x4(projection, GetWorldToCameraMatrix(), m_PreviousViewProjectionMatrix);
    m_RecordedViewProjectionMatrix = m_PreviousViewProjectionMatrix;
}

void Camera::SetFieldOfView(float degrees)
{
    m_FieldOfView = degrees;
    MarkProjectionDirty();
}

void Camera::ResetFieldOfView()
{
    m_FieldOfView = 60.0f;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

Rectf Camera::GetTargetArea() const
{
    if (const RenderTexture* texture = GetTargetTexture())
        return Rectf{0.0f, 0.0f, static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())};
    // Every display this player draws renders at the main screen's size.
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return Rectf{};
    return Rectf{0.0f, 0.0f, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight())};
}

Rectf Camera::GetPixelRect() const
{
    const Rectf area = GetTargetArea();
    const Rectf& v = m_NormalizedViewPortRect;
    const float left = std::max(area.x, area.x + v.x * area.width);
    const float bottom = std::max(area.y, area.y + v.y * area.height);
    const float right = std::min(area.x + area.width, area.x + v.x * area.width + v.width * area.width);
    const float top = std::min(area.y + area.height, area.y + v.y * area.height + v.height * area.height);
    return Rectf{left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

RectInt Camera::GetPixelRectInt() const
{
    return RoundToRectInt(GetPixelRect());
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Rectf area = GetTargetArea();
    if (area.width > 0.0f && area.height > 0.0f)
        m_NormalizedViewPortRect = Rectf{(rect.x - area.x) / area.width, (rect.y - area.y) / area.height,
                                         rect.width / area.width, rect.height / area.height};
    else
        m_NormalizedViewPortRect = Rectf{};
    UpdateImplicitAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

Rectf Camera::GetRenderRectangle() const
{
    const RenderTexture* current = m_CurrentTargetTexture;
    if (current == nullptr || current == GetTargetTexture())
        return GetPixelRect();
    // An intermediate texture of the camera's own is rendered whole.
    return Rectf{0.0f, 0.0f, static_cast<float>(current->GetDataWidth()), static_cast<float>(current->GetDataHeight())};
}

bool Camera::IsViewportRectValid() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= kViewportEpsilon || v.height <= kViewportEpsilon)
        return false;
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (m_NearClipPlane >= m_FarClipPlane)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= kSizeEpsilon;
    return m_NearClipPlane > 0.0f && std::fabs(m_FieldOfView) >= kSizeEpsilon;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* succeeded)
{
    const RectInt r = GetPixelRectInt();
    const Matrix4x4f& m = GetWorldToClipMatrix();
    const Vector4 clip = Apply(m, point, 1.0f);
    const bool projected = std::fabs(clip.w) > kWEpsilon;
    if (succeeded != nullptr)
        *succeeded = projected;
    if (!projected)
        return Vector3f(0, 0, 0);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = Column(cameraToWorld, 3);
    const Vector3f back = Column(cameraToWorld, 2);
    const Vector3f offset(point.x - position.x, point.y - position.y, point.z - position.z);
    return Vector3f(static_cast<float>(r.x) + (clip.x / clip.w + 1.0f) * static_cast<float>(r.width) * 0.5f,
                    static_cast<float>(r.y) + (clip.y / clip.w + 1.0f) * static_cast<float>(r.height) * 0.5f,
                    -DotProduct(offset, back));
}

bool Camera::Unproject(const Vector3f& screen, Vector3f& out)
{
    const RectInt r = GetPixelRectInt();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = Column(cameraToWorld, 3);
    const Vector3f back = Column(cameraToWorld, 2);
    const float nx = (screen.x - static_cast<float>(r.x)) * 2.0f / static_cast<float>(r.width) - 1.0f;
    const float ny = (screen.y - static_cast<float>(r.y)) * 2.0f / static_cast<float>(r.height) - 1.0f;
    const Vector4 q = Apply(clipToWorld, Vector3f(nx, ny, kUnprojectDepth), 1.0f);
    if (std::fabs(q.w) <= kWEpsilon)
        return false;
    const Vector3f world(q.x / q.w, q.y / q.w, q.z / q.w);
    const Vector3f offset(world.x - position.x, world.y - position.y, world.z - position.z);
    const float distance = -DotProduct(offset, back);
    if (std::fabs(distance) < kSizeEpsilon)
        return false;
    if (IsAffine(clipToWorld))
    {
        // Orthographic: slide along the view direction to the asked distance.
        const float along = screen.z - distance;
        out = Vector3f(world.x - back.x * along, world.y - back.y * along, world.z - back.z * along);
    }
    else
    {
        const float scale = screen.z / distance;
        out = Vector3f(position.x + offset.x * scale, position.y + offset.y * scale, position.z + offset.z * scale);
    }
    return true;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point)
{
    Vector3f out;
    return Unproject(point, out) ? out : Vector3f(0, 0, 0);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf p = GetPixelRect();
    return Vector3f((point.x - p.x) / p.width, (point.y - p.y) / p.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf p = GetPixelRect();
    return Vector3f(point.x * p.width + p.x, point.y * p.height + p.y, point.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point)
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point)
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

CameraRay Camera::ScreenPointToRay(float x, float y)
{
    Vector3f nearPoint;
    if (!Unproject(Vector3f(x, y, m_NearClipPlane), nearPoint))
        return CameraRay{GetPosition(), Vector3f(0, 0, 1)};
    if (m_Orthographic)
    {
        const Vector3f back = Column(GetCameraToWorldMatrix(), 2);
        return CameraRay{nearPoint, Normalized(Vector3f(-back.x, -back.y, -back.z))};
    }
    Vector3f farPoint;
    if (!Unproject(Vector3f(x, y, m_NearClipPlane + 1000.0f), farPoint))
        return CameraRay{GetPosition(), Vector3f(0, 0, 1)};
    return CameraRay{nearPoint,
                     Normalized(Vector3f(farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z))};
}

CameraRay Camera::ViewportPointToRay(float x, float y)
{
    const Vector3f screen = ViewportToScreenPoint(Vector3f(x, y, 0.0f));
    return ScreenPointToRay(screen.x, screen.y);
}
