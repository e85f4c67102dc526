#pragma once
// The runtime's own start-up and shutdown, the first and last steps of the player's entry point.
// InitializeRuntime runs once on the main thread before any other engine thread starts;
// CleanupRuntime runs once at the very end of the process.

void InitializeRuntime();
void CleanupRuntime();

// The part of each that follows the main thread's allocators and precedes their last
// maintenance: the file system with "mem:/", the background file reader and the run-time
// initialisers, and their clean-ups in reverse. A process whose allocators are already set up
// (a test executable) starts and stops the engine's services with these.
void StartRuntimeServices();
void StopRuntimeServices();
