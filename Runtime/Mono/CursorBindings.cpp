#include "Runtime/Mono/CursorBindings.h"

#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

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

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::get_visible", Cursor_get_visible),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::set_visible", Cursor_set_visible),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::get_lockState", Cursor_get_lockState),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Cursor::set_lockState", Cursor_set_lockState),
};
} // namespace

void RegisterCursorBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
