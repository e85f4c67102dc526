#pragma once
// The render state of a run-time pass: blending per render target, depth, culling, depth offset,
// alpha-to-mask and stencil, each value fixed or the float value of a named property, and the
// device state objects built from it, cached per render-state key. Values are resolved when the
// objects are built and turned into the device's codes, clamped into their ranges; NaN and
// infinite values take the description's defaults. The cache is written on the main thread while
// render jobs read it: both sides hold its lock, and readers copy the entry out.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDevice;
class Program;
class Shader;
class ShaderPropertyStore;
class ShaderSubProgram;
struct ShaderPassContext;

struct StateValue
{
    float value = 0.0f;
    int name = -1; // -1: the value is fixed
};

struct PassBlendValues
{
    StateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
};

struct PassStencilValues
{
    StateValue comp{8.0f, -1};
    StateValue pass, fail, zFail;
    // Set unless it holds the defaults without names.
    bool IsSet() const;
};

struct PassStateObjects
{
    std::int32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

constexpr int kPassProgramSlotCount = 6;

class PassState
{
public:
    PassState() = default;
    // Drops the pass's reference of every stage program.
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // Keeps a reference of a program that has variants (taking its failed variants into the
    // pass's); a program without any leaves the slot empty and the pass unsupported. Null is
    // ignored.
    void SetProgram(int stage, Program* program);
    Program* GetProgram(int stage) const { return m_Programs[stage]; }
    bool IsUnsupported() const { return m_Unsupported; }
    // Whether render state reads a property the shader does not declare: such state objects are
    // made anew at every apply.
    bool IsDynamic() const { return m_Dynamic; }
    void SetDynamic(bool dynamic) { m_Dynamic = dynamic; }
    bool HasShadowVariants() const;
    // Whether a program still holds a variant the pass knows to have failed.
    bool HasFailedVariantMatch() const;
    // Removes the failed variants from every program (while nothing draws with the pass); a program
    // left without variants makes the pass unsupported.
    void RemoveFailedVariants();

    void ResolveBlendDesc(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                          GfxBlendState& out) const;
    void ResolveDepthDesc(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                          GfxDepthState& out) const;
    void ResolveRasterDesc(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                           GfxRasterState& out) const;
    void ResolveStencilDesc(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                            GfxStencilState& out) const;
    void CreateStateObjects(GfxDevice& device, const ShaderPropertyStore* local,
                            const ShaderPropertyStore* global, PassStateObjects& out) const;
    // Builds the entry of key on the current thread's device unless one exists; true when built.
    bool EnsureStateObjects(std::int32_t key, const ShaderPropertyStore* local,
                            const ShaderPropertyStore* global);
    // A copy of the entry of key, else of the first entry; false when there is none.
    bool GetStateObjects(std::int32_t key, PassStateObjects& out) const;

    // The normal-pass road of ShaderPass::ApplyPass.
    int Apply(std::int32_t stateKey, const ShaderPropertyStore* local, ShaderPassContext& context, Shader* shader,
              ShaderSubProgram** outState);
    // Fills out (six stages) with the variant of each program for the context's keywords. A
    // variant the device rejects is recorded as failed and the choice made again, at most ten
    // times; failed variants are then removed (unless graphics jobs may still draw with them),
    // and when nothing usable is left the error shader's programs are chosen and the shader is
    // queued for a support check (after retries) or an invalidation.
    void SelectSubPrograms(Shader* shader, ShaderSubProgram** out, const ShaderPassContext& context);

    // Appends the names of property-driven values (built-in names excepted) not yet in names, the
    // order of first appearance; true when one is not among the float properties of defaults.
    bool CollectReferencedProperties(const ShaderPropertyStore* defaults, dynamic_array<int>& names) const;

    PassBlendValues rtBlend[kMaxColorRenderTargets];
    bool rtSeparateBlend = false;
    StateValue alphaToMask;
    StateValue zWrite;
    StateValue zTest;
    StateValue culling;
    StateValue offsetUnits;
    StateValue offsetFactor;
    StateValue stencilReadMask{255.0f, -1};
    StateValue stencilWriteMask{255.0f, -1};
    StateValue stencilRef;
    PassStencilValues stencilOp, stencilOpFront, stencilOpBack;
    std::int32_t gpuProgramID = -1;

private:
    void MergeFailedVariants(Program& program);

    Program* m_Programs[kPassProgramSlotCount] = {};
    bool m_Unsupported = false;
    bool m_Dynamic = false;
    dynamic_array<ShaderKeywordSet> m_FailedVariants{kMemDynamicArray};
    mutable ReadWriteSpinLock m_FailedLock;
    dynamic_array<PassStateObjects> m_StateObjects{kMemDynamicArray};
    mutable ReadWriteSpinLock m_StateObjectsLock;
};

// Sets the entry's blend, depth and raster state, then its stencil state with the resolved
// reference, or, when the context does not let passes set stencil, only the reference bits.
void ApplyPassStateObjects(GfxDevice& device, const ShaderPassContext& context, const ShaderPropertyStore* local,
                           const PassStateObjects& objects, const StateValue& stencilRef);

// The render-state key of a material: XXH32 (seed 0x8F37154B) over the bit patterns of the float
// values of names, looked up in local, global and the device's built-ins; 0 for no names.
std::int32_t ComputeStateKey(const dynamic_array<int>& names, const ShaderPropertyStore* local,
                             const ShaderPropertyStore* global);
