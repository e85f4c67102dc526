#pragma once
// Shader warm-up: binds shader variants one by one and draws one degenerate triangle with each,
// outside any camera, so that what a device prepares on a variant's first use is prepared when the
// game chooses. The triangle is three zero vertices of the warm-up layout (position, normal,
// colour, two texture coordinates and tangent in one 60-byte stream) in a chunk of the device's
// dynamic geometry buffer, drawn under a full-screen orthographic projection; the device's
// matrices are restored after. Passes are applied over a copy of the global pass context with the
// variant's keywords and the shader's own default values. The null device, or a device without a
// dynamic geometry buffer, draws nothing. Main thread.

class ShaderVariantCollection;

// The variants the collection lists: for each, the first ordinary pass of its pass type in the
// sub-shaders within the global maximum LOD. Once done (or impossible) the collection counts as
// warmed up until it changes; a warmed-up collection is not warmed again.
void WarmUpShaderVariantCollection(ShaderVariantCollection& collection);

// Every variant of the programs of every pass of every loaded shader (each pass and program once;
// of a pass's vertex and fragment programs the one with more variants), then the log line
// "Shader warmup: <shaders> shaders <combinations> combinations <seconds>s".
void WarmupAllShaders();
