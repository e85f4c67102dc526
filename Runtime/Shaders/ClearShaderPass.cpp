#include "Runtime/Shaders/ClearShaderPass.h"

#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/ShaderPass.h"

namespace
{
// One pass per combination of the colour, depth and stencil clear flags.
constexpr int kClearPassCount = 8;
} // namespace

bool ApplyClearShaderPass(int pass, ShaderPassContext& context, std::uint32_t& channelMask)
{
    Shader* shader = GetClearShader();
    RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    RuntimeSubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
    if (active == nullptr || active->GetValidPassCount() != kClearPassCount || pass < 0 || pass >= kClearPassCount)
        return false;
    const int channels =
        active->GetPass(pass)->ApplyPass(0, &form->m_DefaultProperties, context, shader, pass, nullptr, nullptr);
    channelMask = channels > 0 ? static_cast<std::uint32_t>(channels) : 0u;
    return true;
}
