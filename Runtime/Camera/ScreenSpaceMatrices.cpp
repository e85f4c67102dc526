#include "Runtime/Camera/ScreenSpaceMatrices.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr float kPixelNear = -1.0f;
constexpr float kPixelFar = 100.0f;

int RoundEdge(float value)
{
    return static_cast<int>(std::floor(value + 0.5f));
}
} // namespace

Rectf GetDisplayPixelRect(int /*display*/)
{
    Rectf rect;
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        rect.width = static_cast<float>(screen->GetWidth());
        rect.height = static_cast<float>(screen->GetHeight());
    }
    return rect;
}

RectInt RoundToRectInt(const Rectf& rect)
{
    RectInt rounded;
    rounded.x = RoundEdge(rect.x);
    rounded.y = RoundEdge(rect.y);
    rounded.width = RoundEdge(rect.x + rect.width) - rounded.x;
    rounded.height = RoundEdge(rect.y + rect.height) - rounded.y;
    return rounded;
}

void LoadDisplayPixelMatrix(int display)
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return;
    const Rectf rect = GetDisplayPixelRect(display);
    device->SetViewport(RoundToRectInt(rect));
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, kPixelNear, kPixelFar);
    device->SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(identity);
}
