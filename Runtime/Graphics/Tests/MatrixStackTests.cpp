// The matrix stack's limits and messages, the slot rules of pushing a value, post-multiplication,
// and the GL push and pop of a device's matrices over the null device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/MatrixStack.h"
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
} // namespace
