#pragma once
// The internal calls behind MoxelEngine.WebCamTexture and its WebCamDevice records: the camera
// list, creation with a requested size and rate, the requested values and the device name, play,
// pause and stop, the two frame flags and pixel reads of the newest frame (row 0 is the bottom row).
// Reads made before a camera is open give empty or clear colours.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterWebCamTextureBindings();
