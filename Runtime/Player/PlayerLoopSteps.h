#pragma once
// The player's own steps of the player loop: the time slice of the device's queued uploads, the
// registered empty steps, the main-thread results of background jobs, the delayed calls of each
// phase, the behaviours' fixed, per-frame and late updates, the steps that call the loop's hooks,
// the drawing and presenting of frames and the allocators' frame maintenance. (The preload
// manager writes its own step.) RegisterPlayerLoopCallbacks writes them into PlayerLoopCallbacks
// at the end of the engine's initialisation; the player never clears them. Main thread.

void RegisterPlayerLoopCallbacks();
