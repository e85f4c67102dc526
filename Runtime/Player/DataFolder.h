#pragma once
// The player's data folder: the executable's path without its extension followed by "_Data" when
// that folder exists, else "Data" beside the executable. Computed once the application folder is
// known and then kept for the process. Any thread may ask.

#include "Runtime/Core/Containers/String.h"

core::string GetDataFolder();
