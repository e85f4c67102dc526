#pragma once
// The hook entries of the player loop, as the player's steps and code outside the loop call them
// (the camera and the screen capture draw user interface the way a frame does): each invoker calls
// its hooks in their order and skips those that are not set. Main thread.

struct PlayerLoopCallbacks;

// The camera-space canvases, then the will-render-canvases event.
void InvokeCanvasPreRenderHooks();
// The overlay canvases of mode 2, then those of mode 1.
void InvokeCanvasOverlayHooks();
void InvokeDisplayOverlayHook(int display);
void InvokeGUIRepaintHook(int display);

// Writes the steps that call hooks: before rendering (the VR device's, the spare and the managed
// before-render hooks), the canvases' pre-render and overlay steps, and, when rendering, the VR
// device's work after presenting.
void RegisterPlayerLoopHookSteps(PlayerLoopCallbacks& steps);
// The VR device's end-of-frame hook, for the end-of-frame step.
void InvokeVREndOfFrameHook();
