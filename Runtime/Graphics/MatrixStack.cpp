#include "Runtime/Graphics/MatrixStack.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Constructed at start-up in this order and kept for the whole run.
MatrixStack s_WorldMatrixStack;
MatrixStack s_ViewMatrixStack;
MatrixStack s_ProjectionMatrixStack;

// The orthographic projection of the GL loads with the view the identity.
void LoadOrthoWithIdentityView(GfxDevice& device, float left, float right, float bottom, float top)
{
    Matrix4x4f projection;
    projection.SetOrtho(left, right, bottom, top, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}
} // namespace

MatrixStack::MatrixStack()
{
    m_Matrices[0].SetIdentity();
}

void MatrixStack::Push()
{
    if (m_Depth >= kCapacity)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth] = m_Matrices[m_Depth - 1];
    ++m_Depth;
}

void MatrixStack::Push(const Matrix4x4f& m)
{
    if (m_Depth >= kCapacity)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = m;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth < 2)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

void MatrixStack::SetMatrix(const Matrix4x4f& m)
{
    m_Matrices[m_Depth - 1] = m;
}

void MatrixStack::SetIdentity()
{
    m_Matrices[m_Depth - 1].SetIdentity();
}

void MatrixStack::MultMatrix(const Matrix4x4f& m)
{
    const Matrix4x4f top = m_Matrices[m_Depth - 1];
    MultiplyMatrices4x4(top, m, m_Matrices[m_Depth - 1]);
}

MatrixStack& GetWorldMatrixStack()
{
    return s_WorldMatrixStack;
}

MatrixStack& GetViewMatrixStack()
{
    return s_ViewMatrixStack;
}

MatrixStack& GetProjectionMatrixStack()
{
    return s_ProjectionMatrixStack;
}

void GLPushMatrix(GfxDevice& device)
{
    s_ViewMatrixStack.Push(device.GetViewMatrix());
    s_WorldMatrixStack.Push(device.GetWorldMatrix());
    // The projection as it was passed, not its device form: the pop hands it back to
    // SetProjectionMatrix, which converts it to device form again.
    s_ProjectionMatrixStack.Push(device.GetProjectionMatrix());
}

void GLPopMatrix(GfxDevice& device)
{
    s_WorldMatrixStack.Pop();
    s_ViewMatrixStack.Pop();
    s_ProjectionMatrixStack.Pop();
    // Copies: the device may hand back references into its own state, which the setters rewrite.
    const Matrix4x4f projection = s_ProjectionMatrixStack.GetMatrix();
    const Matrix4x4f view = s_ViewMatrixStack.GetMatrix();
    const Matrix4x4f world = s_WorldMatrixStack.GetMatrix();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void GLLoadOrtho(GfxDevice& device)
{
    LoadOrthoWithIdentityView(device, 0.0f, 1.0f, 0.0f, 1.0f);
}

void GLLoadPixelMatrix(GfxDevice& device)
{
    const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    RenderingCameraRects rects{};
    if (hooks.getRenderingCamera == nullptr || !hooks.getRenderingCamera(rects))
        return;
    const Rectf& r = rects.pixelRect;
    LoadOrthoWithIdentityView(device, r.x, r.x + r.width, r.y, r.y + r.height);
}

void GLLoadPixelMatrix(GfxDevice& device, float left, float right, float bottom, float top)
{
    const float width = right - left;
    const float height = top - bottom;
    LoadOrthoWithIdentityView(device, left, left + width, bottom, bottom + height);
}

void GLLoadIdentity(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

void GLLoadProjectionMatrix(GfxDevice& device, const Matrix4x4f& projection)
{
    device.SetProjectionMatrix(projection);
    device.UpdateViewProjectionMatrix();
}

void GLInvalidateState(GfxDevice& device)
{
    GLPushMatrix(device);
    device.InvalidateState();
    GLPopMatrix(device);
}
