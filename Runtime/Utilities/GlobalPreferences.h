#pragma once
// Built into the player library (Tools/Layers.txt): the file is stored through the player-prefs
// store.
// The user-wide preferences shared by every game of this engine for the same user: text and yes/no
// values by key in "global.prefs" of the user configuration folder, stored in the player-prefs XML
// layout. Nothing is cached: every call reads the file afresh. Writers in any process take the
// file's lock around read-change-write and replace the file whole, so a reader never sees half a
// file and concurrent writers keep each other's keys. Any thread may call these.

#include "Runtime/Core/Containers/String.h"

// The string stored under key; empty when the file cannot be read, the key is missing or its
// entry is not a string.
core::string GetGlobalPrefString(const char* key);
// True for the stored string "yes", false for "no" (exact, lower case), defaultValue otherwise.
bool GetGlobalPrefBool(const char* key, bool defaultValue);

// Stores value under key as a string entry, keeping every other entry. Without the configuration
// folder the value is not stored. A file that cannot be read is kept beside it as
// "global.prefs.bak" (reported as a warning) before a new file is started.
void SetGlobalPrefString(const char* key, const core::string& value);
// SetGlobalPrefString with "yes" or "no".
void SetGlobalPrefBool(const char* key, bool value);
