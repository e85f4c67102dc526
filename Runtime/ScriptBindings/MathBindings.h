#pragma once
// The internal calls behind the script value types MoxelEngine.Quaternion, Matrix4x4, Vector3 and
// Bounds: pure functions over values passed by reference, most of them forwarding to the math and
// geometry libraries. Degenerate input takes a defined fallback (the identity rotation, the
// (1, 0, 0) axis, the zero matrix); only a zero look direction is reported, as a plain log entry.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterMathBindings();
