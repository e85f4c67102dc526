#pragma once
// Whether this machine can run the Vulkan renderer, for the device choice: a throw-away instance
// is made and its physical devices counted. Main thread, before the graphics device exists.

// 2 when Vulkan is usable (the library loads, an instance can be made and it lists at least one
// physical device), else 0. Logs "Vulkan detection: %d\n" on every path.
int DetectVulkan();
