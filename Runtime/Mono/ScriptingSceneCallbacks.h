#pragma once
// The scripting host's side of the scene events: the managed scene manager's static notifications
// ("Internal_SceneLoaded", "Internal_SceneUnloaded", "Internal_ActiveSceneChanged") of the common
// class table, called with the scenes by handle. The scripting bridges install the table when the
// engine assembly is loaded and remove it before the domain's tables go. Main thread.

void InstallSceneScriptCallbacks();
void UninstallSceneScriptCallbacks();
