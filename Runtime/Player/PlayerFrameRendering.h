#pragma once
// The player's drawing and presenting of frames. The frame-rendering step draws every active
// display into the back buffer inside a device frame and leaves the frame waiting to be
// presented; it is presented early in the next iteration, after the time step, except the frame
// drawn right after a screen change, which is presented at the end of its own iteration. The
// device frame statistics are reset just after that early present. Batch runs draw and present
// nothing. Main thread.

struct PlayerLoopCallbacks;

// Draws the frame (the body of the frame-rendering step): nothing in batch runs or while
// rendering is off; a frame the device cannot draw (lost, and not restored) is skipped with a
// log line.
void PlayerRenderFrame();
// The back buffer made the render target again and the frame marked as waiting to be presented.
void PlayerEndFrameRendering();
// Presents the waiting frame.
void PlayerPresentFrame();

// Writes the present-pending, frame-statistics reset, frame-rendering and present steps.
void RegisterFrameRenderingSteps(PlayerLoopCallbacks& steps);
