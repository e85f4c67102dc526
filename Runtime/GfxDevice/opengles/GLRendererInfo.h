#pragma once
// The identity of the GPU behind the OpenGL device, as scripts and the log show it: the driver's
// renderer, vendor and version strings, the version for display, the driver version of ES version
// strings, the PCI identifiers of the kernel's first DRM card and an estimate of the video memory.

#include "Runtime/Core/Containers/String.h"

struct CallLayerGLES;
struct GraphicsCaps;

// The PCI identifiers in the "device" and "vendor" files of a DRM device folder, each read as a
// hexadecimal number from its first line; a file that cannot be read leaves its value as it was.
void ReadDrmDeviceIDs(const char* deviceFolder, int& vendorID, int& deviceID);
// Both identifiers of /sys/class/drm/card0/device, 0 where unreadable; returns the device's.
int GetDrmVendorAndDeviceID(int* vendorID, int* deviceID);

// What a GL version string says: the display form (the string itself when its first word is
// "OpenGL", else "OpenGL " before it), the driver part of an ES string of four or more words
// ("n/a" otherwise) and the major version of an ES string (0 for desktop strings).
struct GLVersionStringParts
{
    core::string displayVersion;
    core::string driverVersion;
    int esMajorVersion = 0;
};
GLVersionStringParts SplitGLVersionString(const char* version);

// Fills the identifiers and the identity strings of caps from the driver.
void ReadGLRendererIdentity(const CallLayerGLES& layer, GraphicsCaps& caps);
// Logs the renderer, vendor, version, ES major version and the extension list.
void LogGLRendererIdentity(const CallLayerGLES& layer, const GraphicsCaps& caps);
// Megabytes of video memory from the drivers' memory queries: 512 when none answers, at least 128.
float EstimateVideoMemoryMB(const CallLayerGLES& layer);
