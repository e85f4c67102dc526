#pragma once
// Built into the file system library (Tools/Layers.txt): the folder is made through the virtual
// file system, whose application folders ask for the game's names here.
// The player-prefs folder: <user configuration folder>/<company>/<product>, which holds the prefs
// file "prefs", the log "Player.log" and the single-instance lock. The names come from the player
// settings through a query the player installs at start-up; before the settings exist both are
// "unknown" and nothing is kept, afterwards the folder is computed once and kept. Missing levels
// are created ("PlayerPrefs - Creating folder: <path>"). Main thread.

#include "Runtime/Core/Containers/String.h"

// Fills the game's company and product names and answers true, or answers false while the player
// settings do not exist.
using GameNamesQuery = bool (*)(core::string& company, core::string& product);
void SetGameNamesQuery(GameNamesQuery query);
// Through the installed query: false, with both names left as they are, while none is installed or
// the settings do not exist. The application folders of the file system ask here too.
bool GetGameNames(core::string& company, core::string& product);

// The folder, created on disk when missing; empty when there is no user configuration folder.
core::string GetPreferencesFolder();
