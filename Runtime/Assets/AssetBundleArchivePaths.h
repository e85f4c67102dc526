#pragma once
// Where the serialized files of a bundle archive are addressed. The first file of an archive
// decides the directory of all its files: a name beginning with "CustomAssetBundle" or "CAB" is
// itself the directory; a scene bundle's "BuildPlayer" name gives its last path component without
// the extension; any other name gives no directory. The files are then opened under
// "archive:/" + directory + their own name. Pure text operations, callable from any thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

// The directory with its trailing '/', or empty.
core::string GetAssetBundleFileDirectory(const core::string& fileName);
// "archive:/" followed by the directory.
core::string GetAssetBundleArchivePathPrefix(const core::string& fileName);

// Undoes the opening of a bundle's serialized files after a failed load: each path's stream is
// unloaded, in order, with its list of destroyed objects. Nothing happens without a persistent
// manager or for paths it has no open file for.
void UnloadAssetBundleStreams(const dynamic_array<core::string>& paths);
