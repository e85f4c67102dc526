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

class ShaderPass
{
public:
    static ShaderPass* Create(int kind);
    explicit ShaderPass(int kind) : m_Kind(kind) {}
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
    int m_Kind;
    std::atomic<std::int32_t> m_RefCount{1};
    std::int32_t m_PassFlags = 0;
    int m_LightMode = 0;
};
