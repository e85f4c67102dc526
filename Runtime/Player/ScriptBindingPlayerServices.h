#pragma once
// The player's answers to the script API's questions about the build, the player settings, the
// application state and the data folder (ScriptBindingServices.h), installed before the scripting
// runtime starts.

void InstallScriptBindingPlayerServices();
