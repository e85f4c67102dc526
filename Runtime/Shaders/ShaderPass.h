#pragma once
// ShaderPass: one pass of a run-time sub-shader: its name, kind (normal, an unresolved use-pass, a
// grab pass), tags with the light mode and flags read from them, the texture a grab pass fills,
// the property ids its programs read, and its render state and stage programs. Shared by
// sub-shaders through a reference count (starts at 1; the last Release deletes it, label Shader).
// Main thread.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderTags.h"

enum ShaderPassFlags : std::int32_t
{
    kPassFlagSoftVegetation = 1 << 0,
    kPassFlagOnlyDirectional = 1 << 1,
};

class GrabPassTextureSet;
class Shader;
class ShaderSubProgram;
struct ShaderPassContext;

class ShaderPass
{
public:
    static ShaderPass* Create(int kind);
    explicit ShaderPass(int kind);
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Light mode from the LIGHTMODE tag (its index among the pass types, NEVEREXECUTED for an
    // unknown one, 0 without the tag) and the flags of REQUIREOPTIONS and PASSFLAGS.
    void ParseTagFlags();
    // Grab passes are; use-passes are not; a normal pass needs vertex and fragment programs
    // (else a warning naming shaderName and the pass) and blending the device can do.
    bool IsSupported(const core::string& shaderName) const;
    bool IsBlendSupported() const;

    // Applies the pass before a draw on the current thread's device: for a normal pass the keyword
    // variant of each stage (falling back to the error shader's programs when none works), their
    // parameter values from local and the context's properties, and the render state of stateKey
    // (the first entry when it has none); the result is the vertex sub-program's channel mask, or
    // -1 without one. A grab pass grabs (through the prepared set when one is given) and, like a
    // use-pass, binds nothing and returns -1. outState, when given, receives the six stage
    // sub-programs bound (null where none). passIndex is not read.
    int ApplyPass(std::int32_t stateKey, const ShaderPropertyStore* local, ShaderPassContext& context, Shader* shader,
                  int passIndex, const GrabPassTextureSet* grabTextures, ShaderSubProgram** outState);

    // What the material code keys its cached device recordings of this pass by: the pass's serial
    // (never reused, unlike an address), the keywords and the parameter values of the variant each
    // stage would choose; XXH32 with seed 0x8F37154B.
    std::uint32_t ComputeVariantHash(const ShaderKeywordSet& keywords, const ShaderPropertyStore* local,
                                     const ShaderPassContext& context) const;
    std::uint64_t GetSerial() const { return m_Serial; }

    PassState& GetState() { return m_State; }
    const PassState& GetState() const { return m_State; }
    int GetKind() const { return m_Kind; }
    int GetLightMode() const { return m_LightMode; }
    std::int32_t GetPassFlags() const { return m_PassFlags; }

    core::string m_Name{kMemString};
    ShaderTagIDMap m_Tags{kMemShader};
    int m_GrabTextureName = -1; // -1: "_GrabTexture"
    PropertyNameSet m_UsedProperties;
    bool m_HasInstancingVariant = false;

private:
    PassState m_State;
    std::uint64_t m_Serial;
    int m_Kind;
    std::atomic<std::int32_t> m_RefCount{1};
    std::int32_t m_PassFlags = 0;
    int m_LightMode = 0;
};
