#include "Runtime/Input/PlatformInputHooks.h"

#include "Runtime/Input/InputManager.h"

namespace
{
const PlatformInputHooks* s_Hooks = nullptr;
} // namespace

const PlatformInputHooks* SetPlatformInputHooks(const PlatformInputHooks* hooks)
{
    const PlatformInputHooks* previous = s_Hooks;
    s_Hooks = hooks;
    return previous;
}

const PlatformInputHooks* GetPlatformInputHooks()
{
    return s_Hooks;
}

void ResetPlatformInputAxes()
{
    if (s_Hooks != nullptr && s_Hooks->resetInputAxes != nullptr)
    {
        s_Hooks->resetInputAxes();
        return;
    }
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void GetSystemJoystickNames(dynamic_array<core::string>& out)
{
    out.clear();
    if (s_Hooks != nullptr && s_Hooks->getJoystickNames != nullptr)
        s_Hooks->getJoystickNames(out);
}

bool IsSystemJoystickPreconfigured(const core::string& name)
{
    return s_Hooks != nullptr && s_Hooks->isJoystickPreconfigured != nullptr &&
           s_Hooks->isJoystickPreconfigured(name);
}

void SetPlatformCursor(Texture2D* texture, const Vector2f& hotspot, int mode)
{
    if (s_Hooks != nullptr && s_Hooks->setCursor != nullptr)
        s_Hooks->setCursor(texture, hotspot, mode);
}

void SetPlatformDefaultCursor(Texture2D* texture, const Vector2f& hotspot)
{
    if (s_Hooks != nullptr && s_Hooks->setDefaultCursor != nullptr)
        s_Hooks->setDefaultCursor(texture, hotspot);
}

Texture2D* GetPlatformSoftwareCursorTexture()
{
    if (s_Hooks == nullptr || s_Hooks->getCurrentCursorTexture == nullptr)
        return nullptr;
    return s_Hooks->getCurrentCursorTexture();
}

Vector2f GetPlatformCursorHotspot()
{
    if (s_Hooks == nullptr || s_Hooks->getCurrentCursorHotspot == nullptr)
        return Vector2f(0.0f, 0.0f);
    return s_Hooks->getCurrentCursorHotspot();
}
