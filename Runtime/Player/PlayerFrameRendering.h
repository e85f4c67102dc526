#pragma once
// The player's drawing and presenting of frames. The frame-rendering step renders the off-screen
// cameras, then draws every active display the screen manager lists (display 0 always: its
// cameras, overlays and interface, the interface into both eyes' buffers for stereoscopic output)
// into the back buffer inside a device frame and leaves the frame waiting to
// be presented. By the device's present override, the frame is presented early in the next
// iteration, after the time step (0; the frame right after a screen change at the end of its own
// iteration), or at the end of its own iteration (1), and the device's frame statistics are reset
// just after that present; with other values the player presents nothing and resets nothing.
// Batch runs draw and present nothing. Main thread.

struct PlayerLoopCallbacks;

// Draws the frame (the body of the frame-rendering step): nothing in batch runs or while
// rendering is off; a frame the device cannot draw (lost, and not restored) is skipped with a
// log line.
void PlayerRenderFrame();
// The end of drawing: the frame's geometry jobs ended, the dynamic geometry buffer moved on to
// its next frame (when the device finishes frames on the main thread), the back buffer made the
// render target again and the frame marked as waiting to be presented.
void PlayerEndFrameRendering();
// Presents the waiting frame, unless a VR device presents the frames itself (the frame then stays
// marked as waiting).
void PlayerPresentFrame();

// Writes the present-pending, early and late frame-statistics reset, frame-rendering and present
// steps.
void RegisterFrameRenderingSteps(PlayerLoopCallbacks& steps);
