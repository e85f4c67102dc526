#include "Runtime/ScriptBindings/IMGUIScriptingClasses.h"

#include "Runtime/IMGUI/IMGUIModuleInterface.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingDomainCallbacks.h"

namespace
{
struct IMGUIScriptingClasses
{
    ScriptingClassPtr guiStyle = nullptr;
};

IMGUIScriptingClasses s_Classes;
bool s_CallbacksRegistered = false;

void BuildIMGUIScriptingClasses()
{
    s_Classes.guiStyle = FindScriptingClass("MoxelEngine.dll", "MoxelEngine", "GUIStyle");
}

void FreeIMGUIScriptingClasses()
{
    s_Classes = IMGUIScriptingClasses();
}

// A record without its class (asked before the engine assembly was loaded, or of an assembly
// without the GUI classes) is looked up again at the next use.
const IMGUIScriptingClasses& Classes()
{
    if (s_Classes.guiStyle == nullptr)
    {
        BuildIMGUIScriptingClasses();
        // Once per process: the lists are never emptied.
        if (!s_CallbacksRegistered)
        {
            RegisterScriptingDomainCallbacks(&BuildIMGUIScriptingClasses, &FreeIMGUIScriptingClasses);
            s_CallbacksRegistered = true;
        }
    }
    return s_Classes;
}

ScriptingClassPtr GetGUIStyleScriptingClass()
{
    return Classes().guiStyle;
}
} // namespace

void InstallIMGUIScriptingClasses()
{
    SetGUIStyleScriptingClassGetter(&GetGUIStyleScriptingClass);
}
