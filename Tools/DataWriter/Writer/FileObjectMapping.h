#pragma once
// Tells the persistent manager that live objects are objects of a data file the build writes (the
// file's path and the object's local identifier in it), so that references to them from any file
// written meanwhile are written as references into that file; and forgets it again. The path is
// the name the persistent manager knows the file by. Main thread only, with a persistent manager.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/String.h"

// The persistent manager's index for the file (entered when new); -1 without a persistent manager.
int PersistentFileIndexOf(const core::string& path);
// The object of that instance ID is the file's object of that local identifier.
void MapObjectIntoFile(InstanceID id, int fileIndex, std::int64_t localIdentifier);
// The instance ID names no file's object any more.
void UnmapObjectFromFile(InstanceID id);
