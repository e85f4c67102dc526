#pragma once
// Test helper: the engine started as the player starts it (file system, background reader,
// run-time initialisers, persistent manager with the built-in resource remaps, every class
// registered, built-in resources), over a data folder, for the tests of one suite; and stopped
// again in reverse order. The test main has already set up the main thread and its allocators.

bool StartEngine(const char* dataFolder);
void StopEngine();
