#pragma once
// The player's data folder: the first of three candidates beside the executable that holds the file
// "globalgamemanagers" or, failing that, the data archive "data.moxel3d": the executable's path
// without its extension followed by "_Data", then "DataSource", then "Data" in the executable's
// folder. Empty when none does. Computed once the application path is known, then kept until the
// runtime's clean-ups. Main thread.

#include "Runtime/Core/Containers/String.h"

core::string GetDataFolder();
// The search itself over an executable path, without keeping the answer.
core::string BuildDataFolderPath(const core::string& executablePath);

// The folder the scripting runtime opens its own native libraries from: the data folder's "Mono",
// or its "x86_64" sub-folder when that exists.
core::string GetMonoRuntimeFolder();
