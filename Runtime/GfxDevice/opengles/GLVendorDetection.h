#pragma once
// GPU families of the OpenGL device, recognised by case-sensitive parts of the renderer string (and
// of the vendor string for Vivante), and the driver workarounds the capability pass applies for
// them.

struct CallLayerGLES;
struct GraphicsCaps;
struct GraphicsCapsGLES;

// The renderer names one of the GPUs that get the lowest graphics tier on OpenGL ES 2.0.
bool IsLowEndES20Renderer(const char* renderer);
// The renderer names a Radeon HD 2000 to 4000, whose texture swizzling does not work.
bool IsEarlyRadeonRenderer(const char* renderer);
// Sets the family flags from the renderer and vendor texts of caps, and what follows from them.
void DetectGLVendors(GraphicsCaps& caps, int level);
// Adreno on OpenGL ES 2.0 without depth cube maps cannot sample depth-stencil textures.
bool HasAdrenoDepthCubemapQuirk(const CallLayerGLES& layer, const GraphicsCapsGLES& gl, int level);
// Desktop contexts whose ES 2 compatibility is missing or unreliable (Intel, AMD).
bool HasDesktopES2CompatQuirk(const CallLayerGLES& layer, const GraphicsCapsGLES& gl, int level);
bool HasUsableES2Compatibility(const CallLayerGLES& layer, const GraphicsCapsGLES& gl, int level,
                               bool clamped);
// The default graphics tier: 1 on ES 3, 0 or 1 on ES 2.0 (0 for the low-end GPUs), 2 elsewhere.
int DefaultGraphicsTier(int level, const char* renderer);
// Timer queries; the disjoint-timer extension is ignored on NVIDIA, Tegra and Adreno.
void DetectTimerQueries(const CallLayerGLES& layer, GraphicsCaps& caps, int level);
