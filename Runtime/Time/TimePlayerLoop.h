#pragma once
// The time manager's part of every frame: the first step of the player loop (frame pacing, then
// the frame update) and the query that runs the fixed-step block once per due fixed step. The
// time manager's run-time initialisation installs both and its clean-up removes them; they also
// give the object model its clocks.

void InstallTimePlayerLoopSteps();
void RemoveTimePlayerLoopSteps();

// The first step of the player loop: paces the frame to the target frame rate (at most 1000
// frames per second, also without a target) and runs TimeManager::Update. Nothing without a time
// manager or on a cluster slave that follows its master.
void UpdateTimeStep();
// Whether this machine is a cluster slave still connected to its master: its time arrives in the
// master's sync message, so the first step neither paces nor steps time.
bool IsFollowingClusterMaster();
// The fixed-step block's question: TimeManager::StepFixedTime; false without a time manager.
bool StepFixedTimeQuery();
// The frame rate the first step paces to from the target frame rate (-1 for none).
float ChooseFramePacingRate(int targetFrameRate);
