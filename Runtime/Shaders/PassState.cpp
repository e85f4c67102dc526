#include "Runtime/Shaders/PassState.h"

#include <xxhash.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

namespace
{
constexpr std::uint32_t kStateKeySeed = 0x8F37154Bu;

struct Resolver
{
    const ShaderPropertyStore* local;
    const ShaderPropertyStore* global;
    const BuiltinShaderParamValues& builtins;

    float Float(const StateValue& value) const
    {
        if (value.name == -1)
            return value.value;
        return LookupFloatProperty(local, global, builtins, value.name).value;
    }
    // Truncated toward zero and clamped, decided in float so that no value converts out of range.
    int Code(const StateValue& value, int low, int high, int fallback) const
    {
        const float v = Float(value);
        if (!std::isfinite(v))
            return fallback;
        if (v <= static_cast<float>(low))
            return low;
        if (v >= static_cast<float>(high))
            return high;
        return static_cast<int>(v);
    }
    int Integer(const StateValue& value) const { return Code(value, -2147483647 - 1, 2147483520, 0); }
    bool Flag(const StateValue& value, bool fallback) const
    {
        const float v = Float(value);
        return std::isnan(v) ? fallback : v != 0.0f;
    }
};

const BuiltinShaderParamValues& CurrentBuiltins()
{
    static const BuiltinShaderParamValues kNone;
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    return device != nullptr ? device->GetBuiltinParamValues() : kNone;
}

void FillFace(const Resolver& resolve, const PassStencilValues& block, GfxStencilFaceState& face)
{
    face.func = static_cast<std::uint8_t>(resolve.Code(block.comp, 0, 8, 8));
    face.passOp = static_cast<std::uint8_t>(resolve.Code(block.pass, 0, 7, 0));
    face.failOp = static_cast<std::uint8_t>(resolve.Code(block.fail, 0, 7, 0));
    face.depthFailOp = static_cast<std::uint8_t>(resolve.Code(block.zFail, 0, 7, 0));
}

bool IsDefault(const StateValue& value, float fixed)
{
    return value.name == -1 && value.value == fixed;
}

template <typename Visit>
void VisitNamedValues(const PassState& state, Visit&& visit)
{
    const int targets = state.rtSeparateBlend ? kMaxColorRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
    {
        const PassBlendValues& blend = state.rtBlend[i];
        for (const StateValue* value :
             {&blend.srcBlend, &blend.destBlend, &blend.srcBlendAlpha, &blend.destBlendAlpha, &blend.colMask,
              &blend.blendOp, &blend.blendOpAlpha})
            visit(*value);
    }
    for (const StateValue* value :
         {&state.alphaToMask, &state.zWrite, &state.zTest, &state.culling, &state.offsetUnits,
          &state.offsetFactor, &state.stencilReadMask, &state.stencilWriteMask})
        visit(*value);
    for (const PassStencilValues* block : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
        for (const StateValue* value : {&block->comp, &block->pass, &block->fail, &block->zFail})
            visit(*value);
}
} // namespace

bool PassStencilValues::IsSet() const
{
    return !(IsDefault(comp, 8.0f) && IsDefault(pass, 0.0f) && IsDefault(fail, 0.0f) &&
             IsDefault(zFail, 0.0f));
}

void PassState::ResolveBlendDesc(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                                 GfxBlendState& out) const
{
    const Resolver resolve{local, global, CurrentBuiltins()};
    std::memset(&out, 0, sizeof(out));
    for (GfxBlendTargetState& target : out.renderTargets)
    {
        target.writeMask = 15;
        target.srcBlend = 1;
        target.srcBlendAlpha = 1;
    }
    const int targets = rtSeparateBlend ? kMaxColorRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
    {
        const PassBlendValues& values = rtBlend[i];
        GfxBlendTargetState& target = out.renderTargets[i];
        target.writeMask = static_cast<std::uint8_t>(resolve.Code(values.colMask, 0, 15, 15));
        target.srcBlend = static_cast<std::uint8_t>(resolve.Code(values.srcBlend, 0, 10, 1));
        target.dstBlend = static_cast<std::uint8_t>(resolve.Code(values.destBlend, 0, 10, 0));
        target.srcBlendAlpha = static_cast<std::uint8_t>(resolve.Code(values.srcBlendAlpha, 0, 10, 1));
        target.dstBlendAlpha = static_cast<std::uint8_t>(resolve.Code(values.destBlendAlpha, 0, 10, 0));
        target.blendOp = static_cast<std::uint8_t>(resolve.Code(values.blendOp, 0, 35, 0));
        target.blendOpAlpha = static_cast<std::uint8_t>(resolve.Code(values.blendOpAlpha, 0, 35, 0));
    }
    out.flags = (rtSeparateBlend ? 1u : 0u) | (resolve.Flag(alphaToMask, false) ? 2u : 0u);
}

void PassState::ResolveDepthDesc(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                                 GfxDepthState& out) const
{
    const Resolver resolve{local, global, CurrentBuiltins()};
    out.depthWrite = resolve.Flag(zWrite, true) ? 1 : 0;
    out.depthFunc = static_cast<std::uint8_t>(resolve.Code(zTest, 0, 8, 2));
}

void PassState::ResolveRasterDesc(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                                  GfxRasterState& out) const
{
    const Resolver resolve{local, global, CurrentBuiltins()};
    out.cullMode = resolve.Code(culling, 0, 2, 2);
    out.depthBias = resolve.Integer(offsetUnits);
    const float slope = resolve.Float(offsetFactor);
    out.slopeScaledDepthBias = std::isfinite(slope) ? slope : 0.0f;
}

void PassState::ResolveStencilDesc(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                                   GfxStencilState& out) const
{
    const Resolver resolve{local, global, CurrentBuiltins()};
    std::memset(&out, 0, sizeof(out));
    out.readMask = static_cast<std::uint8_t>(resolve.Code(stencilReadMask, 0, 255, 255));
    out.writeMask = static_cast<std::uint8_t>(resolve.Code(stencilWriteMask, 0, 255, 255));
    out.front.func = 8;
    out.back.func = 8;
    const PassStencilValues* front = &stencilOpFront;
    const PassStencilValues* back = &stencilOpBack;
    if (stencilOp.IsSet())
    {
        // The two-sided block serves the faces the cull mode leaves visible.
        const int cull = resolve.Code(culling, 0, 2, 2);
        if (cull == 1)
            back = &stencilOp;
        else if (cull == 0)
            front = back = &stencilOp;
        else
            front = &stencilOp;
    }
    if (front->IsSet())
    {
        FillFace(resolve, *front, out.front);
        out.enabled = 1;
    }
    if (back->IsSet())
    {
        FillFace(resolve, *back, out.back);
        out.enabled = 1;
    }
}

void PassState::CreateStateObjects(GfxDevice& device, const ShaderPropertyStore* local,
                                   const ShaderPropertyStore* global, PassStateObjects& out) const
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    ResolveBlendDesc(local, global, blend);
    ResolveDepthDesc(local, global, depth);
    ResolveRasterDesc(local, global, raster);
    ResolveStencilDesc(local, global, stencil);
    out.blend = device.CreateBlendState(blend);
    out.depth = device.CreateDepthState(depth);
    out.raster = device.CreateRasterState(raster);
    out.stencil = device.CreateStencilState(stencil);
}

bool PassState::EnsureStateObjects(std::int32_t key, const ShaderPropertyStore* local,
                                   const ShaderPropertyStore* global)
{
    m_StateObjectsLock.ReadLock();
    bool exists = false;
    for (const PassStateObjects& entry : m_StateObjects)
        exists = exists || entry.key == key;
    m_StateObjectsLock.ReadUnlock();
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (exists || device == nullptr)
        return false;
    PassStateObjects made;
    made.key = key;
    CreateStateObjects(*device, local, global, made);
    m_StateObjectsLock.WriteLock();
    m_StateObjects.push_back(made);
    m_StateObjectsLock.WriteUnlock();
    return true;
}

bool PassState::GetStateObjects(std::int32_t key, PassStateObjects& out) const
{
    m_StateObjectsLock.ReadLock();
    bool found = false;
    for (const PassStateObjects& entry : m_StateObjects)
        if (entry.key == key)
        {
            out = entry;
            found = true;
            break;
        }
    if (!found && !m_StateObjects.empty())
    {
        out = m_StateObjects[0];
        found = true;
    }
    m_StateObjectsLock.ReadUnlock();
    return found;
}

bool PassState::CollectReferencedProperties(const ShaderPropertyStore* defaults,
                                            dynamic_array<int>& names) const
{
    bool dynamic = false;
    VisitNamedValues(*this,
                     [&](const StateValue& value)
                     {
                         if (value.name == -1 || GetBuiltinParamTag(value.name) != 0)
                             return;
                         if (defaults == nullptr || defaults->Find(value.name, kShaderPropFloat) < 0)
                             dynamic = true;
                         for (int name : names)
                             if (name == value.name)
                                 return;
                         names.push_back(value.name);
                     });
    return dynamic;
}

void ApplyPassStateObjects(GfxDevice& device, const ShaderPassContext& context, const ShaderPropertyStore* local,
                           const PassStateObjects& objects, const StateValue& stencilRef)
{
    if (objects.blend != nullptr)
        device.SetBlendState(objects.blend);
    if (objects.depth != nullptr)
        device.SetDepthState(objects.depth);
    if (objects.raster != nullptr)
        device.SetRasterState(objects.raster);
    const Resolver resolve{local, &context.properties, device.GetBuiltinParamValues()};
    const int reference = resolve.Integer(stencilRef);
    if (context.stateFlag != 0)
    {
        if (objects.stencil != nullptr)
            device.SetStencilState(objects.stencil, reference);
    }
    else
        device.SetStencilRefBits(reference);
}

std::int32_t ComputeStateKey(const dynamic_array<int>& names, const ShaderPropertyStore* local,
                             const ShaderPropertyStore* global)
{
    if (names.empty())
        return 0;
    const BuiltinShaderParamValues& builtins = CurrentBuiltins();
    // Gathered on the stack for the usual few names; temporary memory only for long lists.
    constexpr size_t kStackWords = 499;
    std::uint32_t stackWords[kStackWords];
    dynamic_array<std::uint32_t> heapWords(kMemTempAlloc);
    std::uint32_t* words = stackWords;
    if (names.size() > kStackWords)
    {
        heapWords.resize(names.size());
        words = heapWords.data();
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        const float value = LookupFloatProperty(local, global, builtins, names[i]).value;
        std::memcpy(&words[i], &value, sizeof(float));
    }
    return static_cast<std::int32_t>(XXH32(words, names.size() * sizeof(std::uint32_t), kStateKeySeed));
}
