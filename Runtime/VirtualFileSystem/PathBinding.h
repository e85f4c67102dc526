#pragma once
// Case-insensitive names on a case-sensitive disk: a path is rewritten, component by component,
// to the letter case its items have on disk. ASCII letters match without regard to case; every
// other byte must be equal. The first matching entry in directory order wins. Resolution stops at
// the first component that has no match or whose directory cannot be read, and leaves that
// component and the rest of the path exactly as given, so the operation that follows reports the
// failure. Runs of '/' before that point collapse to one and trailing '/' are dropped; a relative
// path stays relative (its first level is looked up in the working directory).
//
// Stateless and uncached: every call reads each directory afresh. Any thread may call it.

#include "Runtime/Core/Containers/String.h"

class FileEntry;

// The resolved path under the String label; the result is never longer than the path.
core::string ResolvePathCase(const core::string& path);
core::string ResolvePathCase(const char* path);

// Rewrites the entry's path to its resolved form in place.
void ResolveEntryPathCase(FileEntry& entry);
