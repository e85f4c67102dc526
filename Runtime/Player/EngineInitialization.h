#pragma once
// The player's engine start-up and shutdown around InitializeRuntime/CleanupRuntime.
// PlayerInitEngineNoGraphics enters the data folder, creates the persistent manager with its path
// remaps, registers and numbers every class, numbers the messages, types the manager slots, runs
// the class initialise hooks and installs the data archive; InitializeEngineGraphics, once a
// graphics device exists, fills the built-in resource table, runs the post-initialise hooks and
// resolves the message handlers; CleanupEngine undoes both before CleanupRuntime. Main thread
// only, once each.

#include "Runtime/Core/Containers/String.h"

// File references to the built-in resources are read from the files under dataFolderForRemaps.
void RegisterDefaultResourcePathRemaps(const core::string& dataFolderForRemaps);

// False, with the reason printed, when the engine cannot run.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& dataFolderForRemaps);
void InitializeEngineGraphics();
void CleanupEngine();
