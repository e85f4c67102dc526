#pragma once
// RuntimeShader: the built form of a shader that materials and renderers read: its declared
// properties as a default property store, its sub-shaders (its own in source order, then its
// fallback's clones), the ones the support test removed (kept until the form goes), the active
// sub-shader and the sub-shader of each pass category with the shader-level render queue and
// flags, the property names render state depends on, and the names it was built from. Built from
// the stored form on the main thread (RuntimeShaderBuild.cpp); owned by its Shader, except the
// error shader's form, which every unsupported shader shares. Main thread; no lock.

#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/RuntimeSubShader.h"

class Shader;
class ShaderPass;

constexpr int kDefaultRenderQueue = 2000;

class RuntimeShader
{
public:
    RuntimeShader();
    // Deletes the removed sub-shaders, then the others (each releasing its passes).
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
    RuntimeSubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
    // The active sub-shader, or null when there is none.
    RuntimeSubShader* GetActiveSubShader() const;

    // The value id of the tag in the active sub-shader (activeOnly) or in the first sub-shader
    // that has it; 0 when none.
    int GetTag(int tagName, bool activeOnly) const;
    // The shader name paired with the dependency name (byte-exact), or null.
    const core::string* FindDependency(const core::string& name) const;
    // The sub-shader's own queue, or the shader's when it has none (or the index is out of range).
    int GetSubShaderRenderQueue(int subShader) const;
    // A new copy of the default properties (label, reference count 1).
    ShaderPropertyStore* CopyDefaultProperties(MemLabelIdentifier label) const;
    // Makes every pass's state objects for a material's state key where missing.
    void PrepareStateBlocks(std::int32_t stateKey, const ShaderPropertyStore* local,
                            const ShaderPropertyStore* global);

    // Recomputes every sub-shader's flags, then chooses the active and per-category sub-shaders by
    // level of detail and render pipeline, and the shader's queue, projector and batching values.
    // shader names messages (may be null). Without sub-shaders the active index is -1.
    void SelectActiveSubShader(const Shader* shader);
    // Stores lod (-1: the global level) and reselects when it changed.
    void SetMaximumLOD(const Shader* shader, int lod);
    // Moves the sub-shaders the device cannot run into the removed list (last to first).
    void RemoveUnsupportedSubShaders();
    void DeleteRemovedSubShaders();
    // The first shadow-caster pass over all sub-shaders in list order, with its index inside its
    // sub-shader; null and 0 when none.
    ShaderPass* FindShadowCasterPass(int& passIndex) const;

    dynamic_array<RuntimeSubShader*> m_SubShaders{kMemShader};
    dynamic_array<RuntimeSubShader*> m_RemovedSubShaders{kMemShader};
    std::int32_t m_CategorySubShader[kPassCategoryCount] = {-1, -1, -1, -1, -1, -1};
    std::int32_t m_ActiveSubShader = 0;
    std::int32_t m_RenderQueue = kDefaultRenderQueue;
    std::int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    std::int32_t m_DisableBatching = 0;
    bool m_HasVertexForwardOrPrepassPasses = false;
    dynamic_array<int> m_StateProperties = dynamic_array<int>(kMemDynamicArray);
    ShaderPropertyStore m_DefaultProperties;
    core::string m_Name{kMemString};
    core::string m_CustomEditorName{kMemString};
    core::string m_FallbackName{kMemString};
    dynamic_array<std::pair<core::string, core::string>> m_DependencyNames{kMemShader};
};

// Parses a queue tag value: "Background", "Geometry", "AlphaTest", "Transparent" or "Overlay" in
// any case, optionally followed by a signed decimal offset (leading white space skipped, anything
// after the digits ignored; the sum is clamped to the int range). False when nothing matches.
bool ParseRenderQueue(const core::string& text, int& queue);

// Fills the default store from the declared properties: colours (colour flag) and vectors as
// vectors, floats and ranges as floats, textures with their default texture name, declared
// dimension and an "_ST" companion of (1, 1, 0, 0).
void BuildDefaultProperties(const SerializedShader& parsed, ShaderPropertyStore& store);

// The global level of detail (2147483647 after InitShaderSystemGlobals) and render-pipeline name
// that selection reads. Main thread.
int GetGlobalMaximumLOD();
void SetGlobalMaximumLODValue(int lod);
const core::string& GetGlobalRenderPipeline();
void SetGlobalRenderPipelineValue(const core::string& name);
// Sets the global level of detail to 2147483647 once; again only after ResetShaderSystemGlobals.
void InitShaderSystemGlobals();
void ResetShaderSystemGlobals();
