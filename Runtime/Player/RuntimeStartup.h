#pragma once
// The runtime's own start-up and shutdown, the first and last steps of the player's entry point.
// InitializeRuntime runs once on the main thread before any other engine thread starts;
// CleanupRuntime runs once at the very end of the process.

void InitializeRuntime();
void CleanupRuntime();
