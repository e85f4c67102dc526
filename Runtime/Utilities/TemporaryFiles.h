#pragma once
// Built into the file system library (Tools/Layers.txt): these work through the virtual file
// system.
// Names nothing else uses yet: a prefix followed directly by the 32 hex digits of a new random
// GUID (no separator is added, so a prefix meant as a folder ends with '/'). Temporary cache
// folders are created here; removing them is the caller's job (PathDeleteFileOrDirectory). No
// state; any thread may call these.
//
// Every search is bounded: a name that cannot be found or created after the attempts gives the
// empty string. A unique name is not reserved: a caller that needs the file itself should create
// it exclusively.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

// Creates prefix + GUID as a new folder (the path is taken as given) and returns its path, which
// keeps prefix's label. Each name that exists or cannot be created is reported as a warning and
// costs one attempt; after attempts failures the result is empty.
core::string CreateTemporaryCacheDirectory(const core::string& prefix, std::uint64_t attempts);
// prefix + GUID, naming no existing file (a folder of that name does not count).
core::string GetUniquePathWithPrefix(const core::string& prefix);
// A GUID-named path inside folder that names no existing file.
core::string GetUniqueFileNameInFolder(const core::string& folder);
// A unique "Temp/MoxelTempFile-" path inside the file system's current folder, or inside the user
// cache folder while no current folder is set; empty (with an error) when neither is known.
core::string GetUniqueTempPath();
// Whether a new file can be created in folder. The probe file is created exclusively and
// removed again; nothing that was there before is touched.
bool IsFolderWritable(const core::string& folder);
