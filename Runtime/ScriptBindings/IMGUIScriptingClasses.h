#pragma once
// The GUI module's script-class record: its managed classes, looked up by name in
// "MoxelEngine.dll" on first use and dropped before each scripting-domain unload (the next use
// after a load looks them up again). The module itself lies below the scripting host and gets them
// through the getter installed here (IMGUIModuleInterface.h). Main thread.

// Hands the record's style class to the GUI module's interface (the GUIStyle bindings' registrar
// runs it at every runtime start).
void InstallIMGUIScriptingClasses();
