#include "Runtime/IMGUI/IMGUIModuleInterface.h"

namespace
{
GUIStyleScriptingClassGetter* s_GUIStyleClassGetter = nullptr;
} // namespace

IMGUIModuleInterface::~IMGUIModuleInterface() = default;

ScriptingClassPtr IMGUIModuleInterface::GetGUIStyleClass()
{
    return s_GUIStyleClassGetter != nullptr ? s_GUIStyleClassGetter() : nullptr;
}

void SetGUIStyleScriptingClassGetter(GUIStyleScriptingClassGetter* getter)
{
    s_GUIStyleClassGetter = getter;
}
