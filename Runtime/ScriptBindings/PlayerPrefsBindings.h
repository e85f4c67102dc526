#pragma once
// The internal calls behind the script class MoxelEngine.PlayerPrefs: the game's integer, float
// and string preferences in the process-wide player-prefs store (PlayerPrefs.h), keys and values
// taken as UTF-8, and Save, which synchronises the store with its file.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterPlayerPrefsBindings();
