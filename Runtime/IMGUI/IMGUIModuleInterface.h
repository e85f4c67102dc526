#pragma once
// The object the immediate-mode GUI module publishes through GetIMGUIModuleInterface
// (Runtime/Core/Modules/ModuleInterfaces.h) while it runs, so that the script serialization can
// ask it for the managed class of its styles without linking to the module's managed side.
//
// The module's managed classes live in the engine assembly, which only the scripting host (a layer
// above the module) can look into: the host's part of the module installs the getter below when
// the runtime starts. Main thread, or a thread attached to the scripting runtime.

struct MonoClass;
typedef MonoClass* ScriptingClassPtr;

class IMGUIModuleInterface
{
public:
    virtual ~IMGUIModuleInterface();

    // MoxelEngine.GUIStyle of the loaded engine assembly; null while no scripting runtime gives it.
    virtual ScriptingClassPtr GetGUIStyleClass();
};

// The scripting host's lookup of MoxelEngine.GUIStyle; null until the host installs one.
typedef ScriptingClassPtr GUIStyleScriptingClassGetter();
void SetGUIStyleScriptingClassGetter(GUIStyleScriptingClassGetter* getter);
