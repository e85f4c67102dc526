#include "Runtime/Mono/CursorBindings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingMethods.h"

namespace
{
bool Cursor_get_visible()
{
    return GetScreenManager().GetShowCursor();
}

void Cursor_set_visible(bool visible)
{
    GetScreenManager().SetShowCursor(visible);
}

// The lock mode passes through unchanged: the screen manager judges it.
int Cursor_get_lockState()
{
    return GetScreenManager().GetLockCursor();
}

void Cursor_set_lockState(int mode)
{
    GetScreenManager().SetLockCursor(mode);
}

// The texture of a wrapper: null for a null wrapper, for one whose object is gone (its native
// pointer is cleared then) and for an object that is not a two-dimensional texture.
Texture2D* TextureOfWrapper(ScriptingObjectPtr wrapper)
{
    Object* object = static_cast<Object*>(GetScriptingWrapperNativePointer(wrapper));
    if (object == nullptr || !object->IsDerivedFrom<Texture2D>())
        return nullptr;
    return static_cast<Texture2D*>(object);
}

// The custom cursor is kept by the window layer, which sits above the scripting host.
void Cursor_INTERNAL_CALL_SetCursor(ScriptingObjectPtr texture, const Vector2f* hotspot, int mode)
{
    SetPlatformCursor(TextureOfWrapper(texture), *hotspot, mode);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::get_visible", Cursor_get_visible),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::set_visible", Cursor_set_visible),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::get_lockState", Cursor_get_lockState),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::set_lockState", Cursor_set_lockState),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::INTERNAL_CALL_SetCursor", Cursor_INTERNAL_CALL_SetCursor),
};
} // namespace

void RegisterCursorBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
