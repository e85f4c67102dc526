// Applying a pass before a draw: the stage variants for the keywords in force (with the retry and
// error-shader fallback), their parameter values packed by the device's own packer, the programs
// handed to the device, then the render state.

#include <xxhash.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/DeferredShaderWork.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"

namespace
{
constexpr std::uint32_t kVariantHashSeed = 0x8F37154Bu;
constexpr int kVertexStage = 1;
constexpr int kFragmentStage = 2;
// Rejections within one apply before the error shader's programs are used.
constexpr int kMaxRetries = 9;
// Rounds of removing failed variants and choosing again within one apply: each round removes
// variants, so a few suffice; the bound keeps a device that rejects everything from looping.
constexpr int kMaxRemovalRounds = kMaxRetries + 1;

void ClearStages(ShaderSubProgram** out)
{
    for (int s = 0; s < kPassProgramSlotCount; ++s)
        out[s] = nullptr;
}

// The first variant of each program of the error shader's active sub-shader's first pass; nothing
// when the error shader or its form is missing.
void ChooseErrorShaderPrograms(ShaderSubProgram** out)
{
    ClearStages(out);
    Shader* error = GetErrorShader();
    const RuntimeShader* form = error != nullptr ? error->GetRuntimeShader() : nullptr;
    const RuntimeSubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
    if (active == nullptr || active->GetValidPassCount() == 0)
        return;
    const PassState& state = active->GetPass(0)->GetState();
    for (int s = 0; s < kPassProgramSlotCount; ++s)
    {
        Program* program = state.GetProgram(s);
        if (program == nullptr || !program->HasSubPrograms())
            continue;
        out[s] = program->GetSubProgramAt(0);
        out[s]->EnsureGpuProgram();
    }
}

ShaderPropertySheetView ViewOf(const ShaderPropertyStore* store)
{
    return store != nullptr ? store->GetSheetView() : ShaderPropertySheetView();
}

// Binds the chosen programs with their values packed into one scratch blob.
void BindPrograms(GfxDevice& device, ShaderSubProgram* const* chosen, const ShaderPropertyStore* local,
                  const ShaderPropertyStore& global)
{
    GpuProgramState state;
    dynamic_array<std::uint8_t> blob(kMemTempAlloc);
    std::size_t offsets[kGpuProgramStageSlots] = {};
    const ShaderPropertySheetView localView = ViewOf(local);
    const ShaderPropertySheetView globalView = global.GetSheetView();
    for (int s = 0; s < kGpuProgramStageSlots; ++s)
    {
        ShaderSubProgram* subProgram = chosen[s];
        if (subProgram == nullptr)
            continue;
        subProgram->EnsureGpuProgram();
        GpuProgram* program = subProgram->GetGpuProgram();
        if (program == nullptr)
            continue;
        state.programs[s] = program;
        state.parameters[s] = &subProgram->GetParameters();
        offsets[s] = blob.size();
        subProgram->GetParameters().PackParameters(localView, globalView, device.GetBuiltinParamValues(), blob,
                                                   offsets[s], nullptr, nullptr);
        state.valueSizes[s] = blob.size() - offsets[s];
    }
    // Pointers are taken once the blob has stopped growing.
    for (int s = 0; s < kGpuProgramStageSlots; ++s)
        if (state.programs[s] != nullptr)
            state.values[s] = blob.data() + offsets[s];
    if (GfxThreadableDevice* threadable = device.AsThreadableDevice())
        threadable->SetShadersThreadable(state, local, &global);
    else
        device.SetShadersMainThread(state, local, &global);
}
} // namespace

std::uint32_t ShaderPass::ComputeVariantHash(const ShaderKeywordSet& keywords, const ShaderPropertyStore* local,
                                             const ShaderPassContext& context) const
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.resize(sizeof(m_Serial) + sizeof(ShaderKeywordSet));
    std::memcpy(buffer.data(), &m_Serial, sizeof(m_Serial));
    std::memcpy(buffer.data() + sizeof(m_Serial), &keywords, sizeof(ShaderKeywordSet));
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    const ShaderPropertySheetView localView = ViewOf(local);
    const ShaderPropertySheetView globalView = context.properties.GetSheetView();
    for (int s = 0; s < kPassProgramSlotCount && device != nullptr; ++s)
    {
        Program* program = m_State.GetProgram(s);
        if (program == nullptr)
            continue;
        int status = kProgramVariantValid;
        ShaderSubProgram* subProgram = program->GetSubProgram(keywords, nullptr, &status);
        if (subProgram == nullptr || subProgram->GetGpuProgram() == nullptr)
            continue;
        subProgram->GetParameters().PackParameters(localView, globalView, device->GetBuiltinParamValues(), buffer,
                                                   buffer.size(), nullptr, nullptr);
    }
    return XXH32(buffer.data(), buffer.size(), kVariantHashSeed);
}

int ShaderPass::ApplyPass(std::int32_t stateKey, const ShaderPropertyStore* local, ShaderPassContext& context,
                          Shader* shader, int /*passIndex*/, const GrabPassTextureSet* grabTextures,
                          ShaderSubProgram** outState)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
    {
        if (outState != nullptr)
            ClearStages(outState);
        return -1;
    }
    device->AddSetPassCall();
    if (m_Kind == kSerializedPassNormal)
        return m_State.Apply(stateKey, local, context, shader, outState);
    if (m_Kind == kSerializedPassGrab)
    {
        if (grabTextures != nullptr)
            GrabPass::ApplyPrepared(m_GrabTextureName, context, *grabTextures);
        else
            GrabPass::Apply(m_GrabTextureName, context);
    }
    if (outState != nullptr)
        ClearStages(outState);
    return -1;
}

int PassState::Apply(std::int32_t stateKey, const ShaderPropertyStore* local, ShaderPassContext& context,
                     Shader* shader, ShaderSubProgram** outState)
{
    GfxDevice& device = *GetCurrentGfxDeviceOrMain();
    ShaderSubProgram* chosen[kPassProgramSlotCount] = {};
    SelectSubPrograms(shader, chosen, context);
    if (outState != nullptr)
        std::memcpy(outState, chosen, sizeof(chosen));
    BindPrograms(device, chosen, local, context.properties);
    device.ClearMatrixChangeBits();
    const int channels = chosen[kVertexStage] != nullptr ? static_cast<int>(chosen[kVertexStage]->GetChannelMask()) : -1;

    PassStateObjects objects;
    if (m_Dynamic)
    {
        // Render state that reads undeclared properties is made from their values now.
        CreateStateObjects(device, local, &context.properties, objects);
        ApplyPassStateObjects(device, context, local, objects, stencilRef);
    }
    else if (GetStateObjects(stateKey, objects) ||
             (EnsureStateObjects(0, &context.properties, &context.properties) && GetStateObjects(stateKey, objects)))
        ApplyPassStateObjects(device, context, local, objects, stencilRef);
    return channels;
}

void PassState::SelectSubPrograms(Shader* shader, ShaderSubProgram** out, const ShaderPassContext& context)
{
    const ShaderKeywordSet request = context.keywords;
    ShaderKeywordSet failed;
    int retries = 0;
    int removalRounds = 0;
    bool retried = false;
    bool useErrorShader = false;
    for (;;)
    {
        for (int s = 0; s < kPassProgramSlotCount; ++s)
        {
            Program* program = m_Programs[s];
            if (program == nullptr)
            {
                out[s] = nullptr;
                continue;
            }
            int status = kProgramVariantValid;
            out[s] = program->GetSubProgram(request, &failed, &status);
            if (status != kProgramVariantRetry)
                continue;
            for (Program* filled : m_Programs)
                if (filled != nullptr)
                {
                    filled->AddFailedVariant(request);
                    filled->AddFailedVariant(failed);
                }
            ClearStages(out);
            retried = true;
            if (++retries > kMaxRetries)
            {
                useErrorShader = true;
                continue;
            }
            s = -1; // from the first stage again
        }
        if (!retried || useErrorShader)
            break;
        for (Program* filled : m_Programs)
            if (filled != nullptr)
                MergeFailedVariants(*filled);
        bool removed = false;
        if (HasFailedVariantMatch())
        {
            if (context.graphicsJobs != 0)
                LogMessageOnce(core::string("ShaderProgram is unsupported, but because jobified rendering is enabled "
                                            "the ShaderProgram can not be removed.",
                                            kMemTempAlloc),
                               kLogModeWarning, shader != nullptr ? shader->GetInstanceID() : 0);
            else
            {
                RemoveFailedVariants();
                removed = true;
            }
        }
        if (m_Unsupported)
            useErrorShader = true;
        if (!removed || useErrorShader)
            break;
        if (++removalRounds > kMaxRemovalRounds)
        {
            useErrorShader = true;
            break;
        }
    }

    if (!useErrorShader && out[kVertexStage] == nullptr && out[kFragmentStage] != nullptr)
    {
        // The OpenGL device binds its programs from the vertex stage: a fragment program of its
        // kind alone would draw nothing.
        const GpuProgram* program = out[kFragmentStage]->GetGpuProgram();
        useErrorShader = program != nullptr && program->GetKind() == kGpuProgramKindGLSL;
    }
    if (!useErrorShader)
        return;
    ChooseErrorShaderPrograms(out);
    if (retried)
        QueueShaderSupportCheck(shader);
    else
        QueueShaderInvalidation(shader);
}
