#pragma once
// The internal calls behind the static script class MoxelEngine.Random: every script shares the
// process-wide generator (GetScriptingRand), which these natives seed, save, restore and draw
// unit floats, ranges, points on and in the unit sphere, points in the unit disc and rotations
// from. The same seed or state followed by the same calls gives the same results.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterRandomBindings();
