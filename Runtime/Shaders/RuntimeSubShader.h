#pragma once
// RuntimeSubShader: one sub-shader of a run-time shader: its passes (each holding one reference), tags,
// level of detail, and what selection reads of its passes: the pass categories present, the
// forward-rendering flags, whether it casts shadows and which pass does, and its own render queue.
// The flags are recomputed from the passes on every selection (UpdateFlags), also after passes
// were removed, so a flag never outlives the pass it came from. Main thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/ShaderTags.h"

class Shader;
class ShaderPass;

// The render-loop category of a pass type (0-13); kPassCategoryNone for those that have none.
enum PassCategory : int
{
    kPassCategoryVertex = 0,
    kPassCategoryVertexLM = 1,
    kPassCategoryForward = 2,
    kPassCategoryPrepass = 3,
    kPassCategoryDeferred = 4,
    kPassCategoryMotionVectors = 5,
    kPassCategoryCount = 6,
    kPassCategoryNone = 6,
};
int GetPassCategory(int passType);

enum PassTypeValue : int
{
    kPassTypeAlways = 0,
    kPassTypeVertex = 1,
    kPassTypeVertexLM = 2,
    kPassTypeVertexLMRGBM = 3,
    kPassTypeForwardBase = 4,
    kPassTypeForwardAdd = 5,
    kPassTypeShadowCaster = 8,
    kPassTypeDeferred = 10,
};

class RuntimeSubShader
{
public:
    RuntimeSubShader() = default;
    // Releases every pass.
    ~RuntimeSubShader();
    RuntimeSubShader(const RuntimeSubShader&) = delete;
    RuntimeSubShader& operator=(const RuntimeSubShader&) = delete;

    // A new sub-shader (label Shader) sharing source's passes (one more reference each) with its
    // tags, level of detail and shadow-caster fields; the flags wait for the next selection.
    static RuntimeSubShader* Clone(const RuntimeSubShader& source);

    // Appends pass, taking over the caller's reference.
    void AddPass(ShaderPass* pass);
    // Appends, with one more reference each, every pass whose name equals name byte for byte.
    void CollectPassesByName(const core::string& name, dynamic_array<ShaderPass*>& out) const;
    int GetValidPassCount() const { return static_cast<int>(m_Passes.size()); }
    ShaderPass* GetPass(int index) const { return m_Passes[index]; }

    // Recomputes the category mask and flags, the shadow-caster pass and the queue from the passes
    // and tags; an undefined queue is reported with the shader's name (Unknown without one).
    void UpdateFlags(const Shader* shader);
    // Removes the passes the device cannot run; false when the sub-shader is unusable (an
    // unsupported pass without a light mode or with a vertex-lit one, or no pass left).
    bool RemoveUnsupportedPasses(const core::string& shaderName);
    // The index of the first pass whose light mode is SHADOWCASTER, -1 without one.
    int FindShadowCasterPassIndex() const;

    dynamic_array<ShaderPass*> m_Passes{kMemDynamicArray};
    ShaderTagIDMap m_Tags{kMemShader};
    std::int32_t m_LOD = 0;
    std::uint32_t m_PassCategoryMask = 0;
    bool m_HasForwardAddPass = false;
    bool m_HasOnlyDirectionalForwardBase = false;
    bool m_ForwardAddShadows = false;
    bool m_HasVertexForwardOrPrepassPasses = false;
    bool m_CastsShadows = true;
    std::int32_t m_ShadowCasterPass = -1;
    std::int32_t m_RenderQueue = -1; // -1: the shader's queue

private:
    void ErasePass(int index);
};

// Reports "Shader %s uses undefined Queue: '%s'" as an error for the shader (Unknown and instance
// 0 without one).
void ReportUndefinedQueue(const Shader* shader, const core::string& text);
// Parses the QUEUE tag of tags into queue; false (queue unchanged) without the tag or, with the
// report above, when its value does not parse.
bool ParseQueueTag(const ShaderTagIDMap& tags, const Shader* shader, int& queue);
