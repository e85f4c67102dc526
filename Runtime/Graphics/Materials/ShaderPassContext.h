#pragma once
// ShaderPassContext: the state a pass is applied against besides its material: a keyword set and
// a property store, with two flag bytes. One global context holds the global keywords and shader
// properties; it exists from the engine's graphics start (CreateGlobalShaderPassContext) until its
// clean-up (DestroyGlobalShaderPassContext). Main thread; it has no lock.

#include <cstdint>

#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Shaders/ShaderKeywords.h"

struct ShaderPassContext
{
    std::uint32_t word = 0;
    ShaderKeywordSet keywords;
    ShaderPropertyStore properties;
    std::uint8_t stateFlag = 1;
    // Whether passes are applied from graphics jobs: the game's player setting.
    std::uint8_t graphicsJobs = 0;

    explicit ShaderPassContext(MemLabelIdentifier label) : properties(label) {}
    ShaderPassContext(const ShaderPassContext&) = delete;
    ShaderPassContext& operator=(const ShaderPassContext&) = delete;

    // Everything but the store's label and reference count: render paths copy the global context
    // into their own and change the copy.
    void CopyFrom(const ShaderPassContext& source);
};

// Makes the global context (label Shader) with no keywords and no properties; graphicsJobs is the
// game's setting. A context made before is destroyed first.
void CreateGlobalShaderPassContext(bool graphicsJobs);
// Frees the global context; nothing when there is none.
void DestroyGlobalShaderPassContext();
// The global context; null before its creation and after its destruction.
ShaderPassContext* GetGlobalShaderPassContext();
