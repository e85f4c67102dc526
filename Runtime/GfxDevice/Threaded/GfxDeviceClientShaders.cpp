// Shader binding on the client. The per-stage parameter values arrive packed in the shader state;
// serialised, they travel in the command after the programs and parameter objects. While a display
// list is recorded the values are packed again here from the property sheets, so that the list
// learns which of them came from the global sheet or the built-ins and can patch them at each call.

#include <cstring>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/DisplayListPatches.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/Logging/LogAssert.h"

static_assert(kGpuProgramStageSlots == kClientShaderStageCount, "one shader-active flag per stage slot");

void GfxDeviceClient::SetShadersMainThread(const GpuProgramState& state, const ShaderPropertyStore* localProperties,
                                           const ShaderPropertyStore* globalProperties)
{
    ClientRecordingContext& context = *m_CurrentContext;
    for (int stage = 0; stage < kClientShaderStageCount; ++stage)
        context.shaderActive[stage] = state.programs[stage] != nullptr;
    context.shadersSet = true;

    if (!ToStream())
    {
        GfxDevice* real = DirectDevice();
        if (real == nullptr)
            return;
        if (GfxThreadableDevice* threadable = real->AsThreadableDevice())
            threadable->SetShadersThreadable(state, localProperties, globalProperties);
        else
            real->SetShadersMainThread(state, localProperties, globalProperties);
        real->ClearMatrixChangeBits();
        return;
    }

    const bool repack = m_RecordingDepth != 0 && HasPropertySheetViewSource();
    const ShaderPropertySheetView local = repack ? GetPropertySheetView(localProperties) : ShaderPropertySheetView{};
    const ShaderPropertySheetView global = repack ? GetPropertySheetView(globalProperties) : ShaderPropertySheetView{};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdSetShadersMainThread);
    const void* pointers[2 * kGpuProgramStageSlots];
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        pointers[stage] = state.programs[stage];
        pointers[kGpuProgramStageSlots + stage] = state.parameters[stage];
    }
    writer.WriteRecord(pointers, sizeof(pointers), 8);
    dynamic_array<std::uint8_t> packed(kMemTempAlloc);
    ParameterPatchList patches;
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        if (state.programs[stage] == nullptr)
            continue;
        const std::uint8_t* values = state.values[stage];
        std::uint64_t size = values != nullptr ? state.valueSizes[stage] : 0;
        const bool patchable = repack && state.parameters[stage] != nullptr;
        // Without a way to read the sheets a list could not learn which values to refresh, and
        // would replay stale global values: such a recording is played once and not kept.
        if (m_RecordingDepth != 0 && !repack && state.parameters[stage] != nullptr)
            MarkNonReplayable();
        if (patchable)
        {
            packed.clear();
            ClearPatches(patches);
            state.parameters[stage]->PackParameters(local, global, GetBuiltinParamValues(), packed, 0, &patches,
                                                    nullptr);
            values = packed.data();
            size = packed.size();
        }
        if (size > kThreadedStreamMaxBlock)
        {
            // The command is written already: the stage keeps its place with no values.
            ErrorString("SetShadersMainThread: a stage's parameter values are too large for the command stream");
            size = 0;
        }
        writer.WriteU32(static_cast<std::uint32_t>(size));
        if (size == 0)
            continue;
        void* target = writer.AllocateRecord(static_cast<std::uint32_t>(size));
        if (target == nullptr)
            continue;
        std::memcpy(target, values, size);
        if (patchable)
            AppendPatches(context.patches, patches,
                          static_cast<std::uint64_t>(static_cast<char*>(target) - GetCurrentStream().GetBuffer()));
    }
    Submit();
}
