#pragma once
// The time values shaders read ("_Time", "_SinTime", "_CosTime", "_PiTime", "moxel_DeltaTime"),
// built-in vectors of the graphics device. Main thread.

// Writes the five vectors into the calling thread's device from time t, or, for a negative time,
// from the time manager's time since the level load; delta times are the time manager's, clamped to
// 0.005-0.2 s. Nothing happens on a thread without a device.
void SetShaderTimeParameters(float time);
