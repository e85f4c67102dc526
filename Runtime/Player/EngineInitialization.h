#pragma once
// The object model's part of the player's start-up and shutdown, after InitializeRuntime has run
// the run-time initialisers (type registry, instance-ID map, event pool, change dispatchers):
// InitializeEngineNoGraphics registers and numbers every class, numbers the messages, types the
// manager slots and runs the class initialise hooks; InitializeEngineGraphics runs, once a
// graphics device exists, the post-initialise hooks and resolves the message handlers; and
// CleanupEngine runs the class clean-up hooks before CleanupRuntime. Main thread only, once each.

// False, with the error reported, when the class tree cannot be numbered; the engine cannot run.
bool InitializeEngineNoGraphics();
void InitializeEngineGraphics();
void CleanupEngine();
