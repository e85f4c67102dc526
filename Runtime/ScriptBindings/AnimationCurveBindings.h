#pragma once
// The internal calls behind the script class MoxelEngine.AnimationCurve: the script object owns a
// native animation curve, made by Init and freed by Cleanup (which also clears the object's field,
// so a second Cleanup does nothing). Keys cross as raw 16-byte Keyframe records; keys set from a
// script lose those with an infinite or undefined time or value and are sorted by time.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterAnimationCurveBindings();
