#pragma once
// The per-format usage table of the OpenGL device: for each of the 142 graphics formats whether it
// can be sampled, used for random-access load and store, and rendered into (without
// multisampling; this device never offers multisampled format usage). The last step of the
// capability pass.

struct CallLayerGLES;
struct GraphicsCaps;

// Fills caps.formatSupportBits from the level, the clamp switch, the extensions and the
// capabilities the pass set before (texture swizzle, depth formats, shadow maps, compute, the GPU
// family flags).
void InitGLFormatUsage(const CallLayerGLES& layer, GraphicsCaps& caps, int contextLevel, bool clamped);
// Fills the texture-format and render-texture-format support tables of the capabilities from the
// usage bits of each format's linear graphics format, without fallbacks: sampling for the 64
// texture formats, rendering and random-access writes for the 26 render-texture formats.
void FillFormatSupportTables(GraphicsCaps& caps);
