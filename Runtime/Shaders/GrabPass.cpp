#include "Runtime/Shaders/GrabPass.h"

#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
GrabPass::ApplyHandler s_Apply = nullptr;
GrabPass::ApplyPreparedHandler s_ApplyPrepared = nullptr;
} // namespace

void GrabPass::SetHandlers(ApplyHandler apply, ApplyPreparedHandler applyPrepared)
{
    s_Apply = apply;
    s_ApplyPrepared = applyPrepared;
}

int GrabPass::GetDefaultGrabName()
{
    return PropertyNameToID("_GrabTexture");
}

void GrabPass::Apply(int passGrabName, ShaderPassContext& context)
{
    if (s_Apply == nullptr)
        return;
    const bool unnamed = passGrabName == -1;
    s_Apply(unnamed ? GetDefaultGrabName() : passGrabName, unnamed, context);
}

void GrabPass::ApplyPrepared(int passGrabName, ShaderPassContext& context, const GrabPassTextureSet& prepared)
{
    if (s_ApplyPrepared == nullptr)
        return;
    s_ApplyPrepared(passGrabName == -1 ? GetDefaultGrabName() : passGrabName, context, prepared);
}
