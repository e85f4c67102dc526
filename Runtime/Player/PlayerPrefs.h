#pragma once
// PlayerPrefs: the running game's preferences, one process-wide PlayerPrefsStore that the
// runtime's initialisation creates empty and its clean-up destroys. The engine keeps its own
// choices there (the quality level under "MoxelGraphicsQuality", the window's size, mode and
// monitor); the game's scripts keep theirs through the PlayerPrefs bindings. Keys and values are
// taken byte for byte. Main thread only; before the runtime's initialisation and after its
// clean-up there is no store: reads give their default and writes are dropped.
//
// The store stands for the file "prefs" in the player-prefs folder (GetPreferencesFolder). Sync
// both loads and saves it: with nothing changed since the last write it reads the file again;
// otherwise it writes the store over the file, reading the file first when this run has not read
// that file yet, so values set early in a run (the window mode from the command line) never wipe
// the others.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class PlayerPrefsStore;

namespace PlayerPrefs
{
// Each stores the value under the key, replacing any value of that key; false without a store.
bool SetInt(const core::string& key, std::int32_t value);
bool SetFloat(const core::string& key, float value);
bool SetString(const core::string& key, const core::string& value);
// The value stored under the key with that type, or defaultValue.
std::int32_t GetInt(const core::string& key, std::int32_t defaultValue);
float GetFloat(const core::string& key, float defaultValue);
// In memory label String.
core::string GetString(const core::string& key, const core::string& defaultValue);
bool HasKey(const core::string& key);
void DeleteKey(const core::string& key);
void DeleteAll();
// Prints "Unable to synchronize player prefs" when there is no player-prefs folder (or store).
void Sync();
} // namespace PlayerPrefs

// The store, or null outside the runtime's life.
PlayerPrefsStore* GetPlayerPrefsStore();
// The store's life, run by the runtime's initialise and clean-up table; exposed for tests.
void CreatePlayerPrefsStore();
void DestroyPlayerPrefsStore();
