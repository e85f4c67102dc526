#pragma once
// The cameras of the machine: the Video4Linux2 nodes "/dev/video0", "/dev/video1", ... that can
// capture and stream, kept in one process-wide table from node path to the camera's card name
// (ordered by the paths' bytes), and the list handed to scripts, where cameras that share a card
// name are told apart by " 1", " 2" ... suffixes. Enumeration adds and updates entries and never
// removes one, so an unplugged camera stays listed. Main thread only; no lock.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

struct WebCamDevice
{
    core::string name;
    // Always 1 on this platform.
    std::int32_t flags = 1;
};

// Probes the nodes from index 0 up to the first missing one and fills the table.
void EnumerateWebCamDevices();
// The cameras in path order, with their listed names; enumerates first when asked to or when the
// table is empty.
void GetWebCamDevices(dynamic_array<WebCamDevice>& devices, bool forceRefresh);
// The node path of the camera a listed name stands for (a plain card name is the first camera with
// it, a suffixed one the camera the list gave that suffix); empty when none has it. Does not
// enumerate.
core::string FindWebCamDevicePath(const core::string& name);
// Empties the table; the engine's clean-up does so once no texture is left.
void ReleaseWebCamDevices();
