#include "Runtime/Shaders/ShaderPass.h"

#include <cctype>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedPass.h"

namespace
{
// The pass type whose light mode NEVEREXECUTED is: what an unknown light mode counts as.
constexpr int kPassTypeNeverExecuted = kPassTypeCount - 1;
constexpr int kVertexStage = 1;
constexpr int kFragmentStage = 2;

bool TagTextContains(const ShaderTagIDMap& tags, int tag, const char* word)
{
    const int value = FindShaderTagValue(tags, tag);
    if (value == 0)
        return false;
    std::string text = ShaderTagIDToName(value).c_str();
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text.find(word) != std::string::npos;
}

bool IsOpSupported(int colorOp, int alphaOp, const GraphicsCaps& caps)
{
    const auto minMax = [](int op) { return op == 3 || op == 4; };
    const auto logical = [](int op) { return op >= 5 && op <= 20; };
    const auto advanced = [](int op) { return op >= 21 && op <= 35; };
    if ((minMax(colorOp) || minMax(alphaOp)) && !caps.hasBlendMinMax)
        return false;
    // No device here reports logical blending.
    if (logical(colorOp))
        return false;
    if (advanced(colorOp) && (!caps.hasAdvancedBlend || alphaOp != colorOp))
        return false;
    return !(advanced(alphaOp) && !advanced(colorOp));
}
} // namespace

ShaderPass::ShaderPass(int kind) : m_Kind(kind)
{
    static std::atomic<std::uint64_t> s_NextSerial{1};
    m_Serial = s_NextSerial.fetch_add(1, std::memory_order_relaxed);
}

ShaderPass* ShaderPass::Create(int kind)
{
    return MOXEL_NEW(ShaderPass, kMemShader, kind);
}

void ShaderPass::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        MOXEL_DELETE(this, kMemShader);
}

void ShaderPass::ParseTagFlags()
{
    m_LightMode = 0;
    const int lightMode = FindShaderTagValue(m_Tags, kShaderTagLightMode);
    if (lightMode != 0)
    {
        m_LightMode = kPassTypeNeverExecuted;
        for (int type = 0; type < kPassTypeNeverExecuted; ++type)
            if (GetPassTypeLightModeTag(type) == lightMode)
            {
                m_LightMode = type;
                break;
            }
    }
    m_PassFlags = 0;
    if (TagTextContains(m_Tags, kShaderTagRequireOptions, "SOFTVEGETATION"))
        m_PassFlags |= kPassFlagSoftVegetation;
    if (TagTextContains(m_Tags, kShaderTagPassFlags, "ONLYDIRECTIONAL"))
        m_PassFlags |= kPassFlagOnlyDirectional;
}

bool ShaderPass::IsBlendSupported() const
{
    if (m_State.IsUnsupported())
        return false;
    PassStateObjects objects;
    if (!m_State.GetStateObjects(0, objects) || objects.blend == nullptr)
        return true;
    const GfxBlendState& blend = objects.blend->sourceState;
    const GraphicsCaps& caps = *GetGraphicsCaps();
    const bool separate = (blend.flags & 1u) != 0;
    if (separate && !caps.hasIndependentBlend)
        return false;
    const int targets = separate ? kMaxColorRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
        if (!IsOpSupported(blend.renderTargets[i].blendOp, blend.renderTargets[i].blendOpAlpha, caps))
            return false;
    return true;
}

bool ShaderPass::IsSupported(const core::string& shaderName) const
{
    if (m_Kind == kSerializedPassGrab)
        return true;
    if (m_Kind == kSerializedPassUse)
        return false;
    const char* missing = m_State.GetProgram(kVertexStage) == nullptr     ? "vertex"
                          : m_State.GetProgram(kFragmentStage) == nullptr ? "fragment"
                                                                          : nullptr;
    if (missing != nullptr)
    {
        LogPrintf("WARNING: Shader ");
        LogPrintf("Unsupported: '%s' - Pass '%s' has no %s shader\n", shaderName.c_str(), m_Name.c_str(),
                  missing);
        return false;
    }
    return IsBlendSupported();
}
