#pragma once
// The native plugins that the build settings name (preloadedPlugins) are loaded, in order, as
// soon as the early global managers are loaded: a runtime initialiser adds LoadBuildSettingsPlugins
// to the callback list that runs then. Main thread.

// Loads the build settings' preloaded plugins; nothing without build settings.
void LoadBuildSettingsPlugins();
