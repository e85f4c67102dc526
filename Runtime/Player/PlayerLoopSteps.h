#pragma once
// The player's own steps of the player loop: the frame pacing and time step, the time slice of
// the device's queued uploads, the registered empty steps, the main-thread results of background
// jobs, the delayed calls of each phase, the managed synchronization context's tasks, the mouse
// events, the legacy networking managers' updates, the behaviours' fixed, per-frame and late
// updates, the managed before-render event, the steps that call the loop's hooks, the drawing and
// presenting of frames and the allocators' frame maintenance. (The preload manager writes its own
// step.) RegisterPlayerLoopCallbacks writes them into PlayerLoopCallbacks at the end of the
// engine's initialisation; the player never clears them. Main thread.

void RegisterPlayerLoopCallbacks();

// The engine assembly's SendMouseEvents.DoSendMouseEvents (cameras drawing into render textures
// excluded), which sends the mouse callbacks to the objects under the mouse.
void InvokeSendMouseEvents();
