#pragma once
// PlayerLoop runs one frame of the player: it calls the steps that the modules have written into
// PlayerLoopCallbacks (PlayerLoopCallbacks.h) in their fixed order, with the block of fixed-step
// steps repeated while the time manager says a fixed step is due. It knows no module; an empty
// slot is skipped, and a slot written or cleared during the frame counts from its next reading.
// The frame loop of the entry point calls it once per iteration while the player is not paused.
// Main thread only; a call from inside a step is refused with an error and changes nothing.

#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"

void PlayerLoop();

// The number of steps the loop calls; the fixed-step block holds steps 36 to 49.
constexpr int kPlayerLoopStepCount = 112;
constexpr int kPlayerLoopFirstFixedStep = 36;
constexpr int kPlayerLoopLastFixedStep = 49;
