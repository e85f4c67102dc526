#pragma once
// Test helper: the engine started as the player starts it (file system, background reader,
// run-time initialisers, persistent manager with the built-in resource remaps, every class
// registered and numbered, the null graphics device, the job system, built-in resources) over a
// data folder. The run-time initialisers run once per process, so the engine is started once, by
// the first suite that asks, and stopped in reverse order after the last test of the executable.
// The test main has already set up the main thread and its allocators.

bool StartEngine(const char* dataFolder);
