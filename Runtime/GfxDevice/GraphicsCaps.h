#pragma once
// GraphicsCaps: the one process-wide record of what the active graphics device and its driver can
// do. It starts with conservative defaults, the device that is created fills it (the null device
// with fixed values, the OpenGL device from what its context reports), and its texts are emptied
// when the device is destroyed. Written on the thread that creates the device during start-up,
// read from any thread afterwards without locks.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct GraphicsCapsGLES
{
    int glContextLevel = 0; // 1 ES 2.0, 2 ES 3.0, 3 and 4 ES 3.1, 5 to 12 core 3.2 to 4.5
    int glMajorVersion = 0; // the driver's version numbers
    int glMinorVersion = 0;
    bool glHasBlitFramebuffer = false;
};

struct GraphicsCaps
{
    core::string rendererText;
    core::string vendorText;
    core::string driverVersionText;
    core::string apiVersionText;
    core::string driverDetailsText;
    int pciVendorId = 0;
    int pciDeviceId = 0;
    std::uint32_t shaderFeatureBits = 1;
    int currentTier = 2;
    float videoMemoryMegabytes = 16.0f;
    // Clip depth runs -w..w and textures start at the bottom.
    bool glStyleClipSpace = false;
    // The depth buffer runs from 1 (near) to 0 (far).
    bool reversedDepth = false;
    int anisotropyLimit = 1;
    int textureUnitLimit = 8;
    int textureSizeLimit = 256;
    int cubeMapSizeLimit = 64;
    int renderTextureSizeLimit = 128;
    int colorTargetLimit = 1;
    bool anisotropicFilteringAvailable = false;
    // Surfaces created with kRenderSurfaceMemoryless get their do-not-care load and discard store.
    bool memorylessTargetsAvailable = false;
    // The largest swap interval the device presents with; vertical-sync counts are clamped to it.
    int maxVSyncCount = 0;

    GraphicsCapsGLES gles;

    // Empties the five texts (the device that filled them is gone).
    void ResetStrings();
};

// The process-wide record, made on first use and freed by the runtime clean-ups.
GraphicsCaps* GetGraphicsCaps();
