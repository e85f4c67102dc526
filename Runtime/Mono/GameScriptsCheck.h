#pragma once
// Whether a game's scripts can run as its data expects once the global managers are loaded: every
// assembly the scripting manager names after the engine's two slots loaded, and every script asset
// it lists (editor scripts aside) resolved to a class of the loaded assemblies. A player whose data
// names scripts its assemblies lack would run the game without them, so the start refuses it.
// Main thread only.

class MonoManager;

// True when nothing is missing; otherwise false, with one error per missing assembly and per
// script asset without a class.
bool AreGameScriptsLoaded(const MonoManager& manager);
