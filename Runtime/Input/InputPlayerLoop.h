#pragma once
// The input manager's part of every frame: the axes computed while the world plays, the text-field
// flag remembered before the GUI runs, the frame's key edges, motion and text dropped at its end,
// and a reset of everything when a GUI text field took the keyboard during the frame. The input
// manager's class initialisation installs the steps and its clean-up removes them.

void InstallInputPlayerLoopSteps();
void RemoveInputPlayerLoopSteps();
