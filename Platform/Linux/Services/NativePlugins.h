#pragma once
// Built into the file system library (Tools/Layers.txt): the plugin folder is found and listed
// through the virtual file system's data folder.
// The game's native plugins: shared libraries shipped in the plugin folder of its data folder.
// At start-up every library found below that folder is loaded into the process in passes, so that
// plugins which need one another are resident, whatever the order of their names, before scripts
// or the engine ask for them; afterwards plugin names (as a script's platform-invoke declaration
// writes them) resolve to files of that folder. Only regular files whose real path lies inside the
// plugin folder count: a link that leads out of the folder, a name that climbs out of it with "..",
// or an absolute name never resolves to a file there. Nothing here keeps state; preloaded libraries
// stay loaded until the process ends.

#include "Runtime/Core/Containers/String.h"

// The data folder's "Plugins/x86_64" when that is a directory, else its "Plugins"; computed afresh
// on every call. Any thread.
core::string GetNativePluginFolder();

// Loads every plugin library below the plugin folder (any depth): files whose name ends in ".so"
// or carries ".so." (a versioned name), except ".meta" files. Each pass tries every library not
// loaded yet, in path order, printing "Preloaded '<name>'" for each one that loads; passes repeat
// while one loads something. The libraries that never load are listed after "Unable to preload
// the following plugins:". True when at least one library was loaded. Main thread, at start-up.
bool PreloadNativePlugins();

// The path of the plugin file for name: "lib" + the name's last component + ".so" in the plugin
// folder, or in the sub-folder that the name's directory part gives. The name itself when no such
// file exists there (the system loader then searches its own folders), and also for an absolute
// name or one with a ".." component. Empty for a null name. Any thread.
core::string FindNativePluginPath(const char* name);
