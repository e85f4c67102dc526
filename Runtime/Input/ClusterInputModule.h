#pragma once
// Cluster input's place in the engine's life: started after the graphics device exists (only when
// the game was built with cluster rendering), its per-frame device step, and its clean-up.

// With cluster rendering on: makes the device map and writes UpdateClusterInputDevices into its
// player-loop step. Otherwise nothing.
void InitializeClusterInput();
// The player-loop step: on the master (or alone), every input reads its device, then every device
// is pumped; a slave reads no device, its values come from the master.
void UpdateClusterInputDevices();
// Destroys the device map with every client, and empties the step.
void CleanupClusterInput();
