// The matrix stack's limits and messages, the slot rules of pushing a value, post-multiplication,
// the GL push and pop of a device's matrices over the null device, and the GL loads of the
// orthographic, pixel, identity and projection set-ups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Vector3.h"

namespace
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

bool Equal(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

Matrix4x4f Ortho(float left, float right, float bottom, float top)
{
    Matrix4x4f m;
    m.SetOrtho(left, right, bottom, top, -1.0f, 100.0f);
    return m;
}

bool s_CameraRendering = false;

bool RenderingCamera(RenderingCameraRects& rects)
{
    if (!s_CameraRendering)
        return false;
    rects.pixelRect = Rectf{0.0f, 0.0f, 640.0f, 480.0f};
    return true;
}

TEST(MatrixStack, StartsAtIdentityAndRefusesToPopItsLastSlot)
{
    MatrixStack stack;
    EXPECT_EQ(stack.GetDepth(), 1);
    EXPECT_TRUE(Equal(stack.GetMatrix(), Identity()));
    LogCapture log;
    stack.Pop();
    EXPECT_EQ(stack.GetDepth(), 1);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Matrix stack empty"});
}

TEST(MatrixStack, FifteenPushesFillItAndTheSixteenthIsRefused)
{
    MatrixStack stack;
    for (int i = 0; i < 15; ++i)
        stack.Push(Translation(static_cast<float>(i), 0, 0));
    EXPECT_EQ(stack.GetDepth(), 16);
    LogCapture log;
    stack.Push(Translation(99, 0, 0));
    stack.Push();
    EXPECT_EQ(stack.GetDepth(), 16);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Matrix stack full depth reached", "Matrix stack full depth reached"}));
    stack.Pop();
    EXPECT_TRUE(Equal(stack.GetMatrix(), Translation(14, 0, 0))) << "the refused push wrote nothing";
}

TEST(MatrixStack, PushedValuesComeBackInReverseOrder)
{
    MatrixStack stack;
    const Matrix4x4f a = Translation(1, 2, 3), b = Translation(4, 5, 6);
    stack.Push(a);
    stack.Push(b);
    stack.Pop();
    EXPECT_TRUE(Equal(stack.GetMatrix(), b));
    stack.Pop();
    EXPECT_TRUE(Equal(stack.GetMatrix(), a));
    EXPECT_TRUE(Equal(stack.GetMatrix(0), a));

    MatrixStack copy;
    copy.SetMatrix(a);
    copy.Push();
    EXPECT_TRUE(Equal(copy.GetMatrix(), copy.GetMatrix(0))) << "a push without a value duplicates the top";
    copy.SetIdentity();
    EXPECT_TRUE(Equal(copy.GetMatrix(), Identity()));
    EXPECT_TRUE(Equal(copy.GetMatrix(0), a));
}

TEST(MatrixStack, MultMatrixPostMultiplies)
{
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    const Matrix4x4f move = Translation(1, 0, 0);
    MatrixStack stack;
    stack.MultMatrix(move);
    EXPECT_TRUE(Equal(stack.GetMatrix(), move));
    stack.SetMatrix(scale);
    stack.MultMatrix(move);
    // scale x move moves by 1 first, then doubles: the translation becomes 2.
    EXPECT_EQ(stack.GetMatrix().Get(0, 3), 2.0f);
    EXPECT_EQ(stack.GetMatrix().MultiplyPoint3(Vector3f(0, 0, 0)).x, 2.0f);
}

TEST(MatrixStack, GLPushAndPopRestoreTheDeviceMatrices)
{
    // A device whose clip space is not OpenGL's: its device projection differs from the one passed.
    NullGfxDevice device;
    GetGraphicsCaps()->glStyleClipSpace = false;
    const Matrix4x4f view = Translation(0, 0, -5), world = Translation(3, 0, 0);
    Matrix4x4f projection;
    projection.SetScale(Vector3f(0.5f, 0.25f, 1));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    const Matrix4x4f deviceProjection = device.GetDeviceProjectionMatrix();
    const int depth = GetWorldMatrixStack().GetDepth();

    GLPushMatrix(device);
    EXPECT_EQ(GetViewMatrixStack().GetDepth(), depth + 1);
    device.SetProjectionMatrix(Identity());
    device.SetViewMatrix(Translation(7, 7, 7));
    device.SetWorldMatrix(Translation(8, 8, 8));
    GLPopMatrix(device);

    EXPECT_EQ(GetWorldMatrixStack().GetDepth(), depth);
    EXPECT_TRUE(Equal(device.GetViewMatrix(), view));
    EXPECT_TRUE(Equal(device.GetWorldMatrix(), world)) << "the world matrix is set after the view resets it";
    EXPECT_TRUE(Equal(device.GetDeviceProjectionMatrix(), deviceProjection));
    EXPECT_TRUE(Equal(device.GetProjectionMatrix(), projection));
    EXPECT_FALSE(Equal(deviceProjection, projection)) << "the test means something only when the forms differ";

    // A pop without a push logs on each stack and re-applies the tops unchanged.
    LogCapture log;
    GLPopMatrix(device);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Matrix stack empty", "Matrix stack empty", "Matrix stack empty"}));
}

class GLLoads : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps()->glStyleClipSpace = true;
        m_Device.SetViewMatrix(Translation(0, 0, -5));
        m_Device.SetWorldMatrix(Translation(3, 0, 0));
        m_Projection.SetScale(Vector3f(0.5f, 0.25f, 1));
        m_Device.SetProjectionMatrix(m_Projection);
    }

    void TearDown() override
    {
        SetRenderTextureCameraHooks(RenderTextureCameraHooks{});
        s_CameraRendering = false;
    }

    NullGfxDevice m_Device;
    Matrix4x4f m_Projection;
};

TEST_F(GLLoads, OrthoBetweenAPushAndAPopIsUndoneByThePop)
{
    GLPushMatrix(m_Device);
    GLLoadOrtho(m_Device);
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), Ortho(0, 1, 0, 1)));
    EXPECT_TRUE(Equal(m_Device.GetViewMatrix(), Identity()));
    EXPECT_TRUE(Equal(m_Device.GetWorldMatrix(), Identity())) << "setting the view resets the world";
    GLPopMatrix(m_Device);
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), m_Projection));
    EXPECT_TRUE(Equal(m_Device.GetViewMatrix(), Translation(0, 0, -5)));
    EXPECT_TRUE(Equal(m_Device.GetWorldMatrix(), Translation(3, 0, 0)));
}

TEST_F(GLLoads, IdentityResetsViewAndWorldAndKeepsTheProjection)
{
    GLLoadIdentity(m_Device);
    EXPECT_TRUE(Equal(m_Device.GetViewMatrix(), Identity()));
    EXPECT_TRUE(Equal(m_Device.GetWorldMatrix(), Identity()));
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), m_Projection));
}

TEST_F(GLLoads, ThePixelMatrixFollowsTheRenderingCameraAndNothingWithoutOne)
{
    GLLoadPixelMatrix(m_Device);
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), m_Projection)) << "no hooks: no camera";
    RenderTextureCameraHooks hooks;
    hooks.getRenderingCamera = &RenderingCamera;
    SetRenderTextureCameraHooks(hooks);
    GLLoadPixelMatrix(m_Device);
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), m_Projection)) << "no camera rendering";
    EXPECT_TRUE(Equal(m_Device.GetViewMatrix(), Translation(0, 0, -5)));

    s_CameraRendering = true;
    GLLoadPixelMatrix(m_Device);
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), Ortho(0, 640, 0, 480)));
    EXPECT_TRUE(Equal(m_Device.GetViewMatrix(), Identity()));
}

TEST_F(GLLoads, ThePixelMatrixOfGivenEdgesIsTheirOrtho)
{
    GLLoadPixelMatrix(m_Device, 10, 330, -20, 220);
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), Ortho(10, 330, -20, 220)));
    EXPECT_TRUE(Equal(m_Device.GetViewMatrix(), Identity()));
}

TEST_F(GLLoads, AProjectionLoadRecomputesTheViewProjection)
{
    Matrix4x4f projection;
    projection.SetPerspective(60, 1.5f, 0.3f, 1000);
    GLLoadProjectionMatrix(m_Device, projection);
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), projection));
    Matrix4x4f expected;
    MultiplyMatrices4x4(m_Device.GetDeviceProjectionMatrix(), m_Device.GetViewMatrix(), expected);
    EXPECT_TRUE(Equal(m_Device.GetBuiltinParamValues().matrices[kShaderMatViewProjection], expected));
    EXPECT_TRUE(Equal(m_Device.GetViewMatrix(), Translation(0, 0, -5))) << "the view stays";
}

TEST_F(GLLoads, InvalidatingTheStateGivesBackTheThreeMatrices)
{
    const int depth = GetViewMatrixStack().GetDepth();
    GLInvalidateState(m_Device);
    EXPECT_EQ(GetViewMatrixStack().GetDepth(), depth);
    EXPECT_TRUE(Equal(m_Device.GetProjectionMatrix(), m_Projection));
    EXPECT_TRUE(Equal(m_Device.GetViewMatrix(), Translation(0, 0, -5)));
    EXPECT_TRUE(Equal(m_Device.GetWorldMatrix(), Translation(3, 0, 0)));
}
} // namespace
