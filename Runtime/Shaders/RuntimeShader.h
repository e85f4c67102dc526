#pragma once
// RuntimeShader: the built form of a shader that materials read: its declared properties as a
// default property store, its sub-shaders (own ones, then its fallback's) with their tags and
// levels of detail, the active sub-shader and the render queue. Built from the stored form on the
// main thread; owned by its Shader (the error shader's form is shared by unsupported shaders).

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Shaders/SerializedShader.h"

constexpr int kDefaultRenderQueue = 2000;

struct RuntimeSubShader
{
    ShaderTagMap tags{kMemShader};
    std::int32_t lod = 0;
    std::int32_t renderQueue = -1; // -1: the shader's queue
};

class RuntimeShader
{
public:
    RuntimeShader() : m_DefaultProperties(kMemShader) {}

    dynamic_array<RuntimeSubShader> m_SubShaders{kMemShader};
    ShaderPropertyStore m_DefaultProperties;
    std::int32_t m_ActiveSubShader = 0;
    std::int32_t m_RenderQueue = kDefaultRenderQueue;
};

// Parses a queue tag value: "Background", "Geometry", "AlphaTest", "Transparent" or "Overlay" in
// any case, optionally followed by a signed decimal offset (leading white space skipped, anything
// after the digits ignored; the sum is clamped to the int range). False when nothing matches.
bool ParseRenderQueue(const core::string& text, int& queue);

// Fills the default store from the declared properties: colours (colour flag) and vectors as
// vectors, floats and ranges as floats, textures with their default texture name, declared
// dimension and an "_ST" companion of (1, 1, 0, 0).
void BuildDefaultProperties(const SerializedShader& parsed, ShaderPropertyStore& store);
