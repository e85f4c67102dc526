#pragma once
// PlayerPrefs: the running game's preferences, one process-wide PlayerPrefsStore that the
// runtime's initialisation creates empty and its clean-up destroys. The engine keeps its own
// choices there (the quality level under "MoxelGraphicsQuality", the window's size and mode); the
// game's scripts keep theirs. Main thread only; before the runtime's initialisation and after its
// clean-up there is no store: reads give their default and writes are dropped.
//
// Once the player binds it (UsePreferencesFolder), the store stands for the file "prefs" in the
// player-prefs folder (GetPreferencesFolder): the file is read then, and again when the folder
// changes (it names the game once the player settings are loaded), with the values set so far put
// over it, so a value set early never wipes the others. Sync writes the store back when something
// was set since the last write (through a new file renamed over the old one) and otherwise reads
// the file again.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class PlayerPrefsStore;

namespace PlayerPrefs
{
// Stores the integer under the key, replacing any value of that key; false without a store.
bool SetInt(const core::string& key, std::int32_t value);
// The integer stored under the key, or defaultValue when there is none or it is not an integer.
std::int32_t GetInt(const core::string& key, std::int32_t defaultValue);
bool HasKey(const core::string& key);
// Binds the store to the file of the player-prefs folder and reads it.
void UsePreferencesFolder();
// Prints "Unable to synchronize player prefs" when the store is not bound to a folder or the file
// cannot be written.
void Sync();
} // namespace PlayerPrefs

// The store, or null outside the runtime's life.
PlayerPrefsStore* GetPlayerPrefsStore();
// The store's life, run by the runtime's initialise and clean-up table; exposed for tests.
void CreatePlayerPrefsStore();
void DestroyPlayerPrefsStore();
