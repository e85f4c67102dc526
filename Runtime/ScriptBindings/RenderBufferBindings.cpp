#include "Runtime/ScriptBindings/RenderBufferBindings.h"

#include <cstdint>

#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"

namespace
{
ScriptRenderBuffer BufferOf(RenderTexture& texture, RenderSurfaceHandle surface)
{
    return ScriptRenderBuffer{texture.GetInstanceID(), 0, surface.object};
}

void RenderTexture_GetColorBuffer(ScriptingObjectPtr self, ScriptRenderBuffer* buffer)
{
    RenderTexture& texture = ScriptingSelf<RenderTexture>(self);
    RenderTexture::EnsureCreated(&texture);
    *buffer = BufferOf(texture, texture.GetColorSurfaceHandle());
}

void RenderTexture_GetDepthBuffer(ScriptingObjectPtr self, ScriptRenderBuffer* buffer)
{
    RenderTexture& texture = ScriptingSelf<RenderTexture>(self);
    RenderTexture::EnsureCreated(&texture);
    *buffer = BufferOf(texture, texture.GetDepthSurfaceHandle());
}

void Validate(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth)
{
    if (const char* message = ValidateRenderBuffers(count, colors, depth))
        RaiseArgumentException("%s", message);
}

// The colour buffers of a script array (a null array has none).
const ScriptRenderBuffer* ColorsOf(ScriptingArrayPtr colors, int& count)
{
    const std::uint64_t length = colors != nullptr ? GetArrayLength64(colors) : 0;
    count = length > kMaxColorRenderTargets ? kMaxColorRenderTargets : static_cast<int>(length);
    return count != 0 ? static_cast<const ScriptRenderBuffer*>(
                            GetScriptingArrayElementAddress(colors, 0, sizeof(ScriptRenderBuffer)))
                      : nullptr;
}

void Graphics_Internal_SetRTSimple(const ScriptRenderBuffer* color, const ScriptRenderBuffer* depth, int mip,
                                   int face, int slice)
{
    Validate(1, color, *depth);
    SetRenderTargetFromBuffers(1, color, *depth, mip, face, slice);
}

void Graphics_Internal_SetMRTSimple(ScriptingArrayPtr colors, const ScriptRenderBuffer* depth, int mip,
                                    int face, int slice)
{
    int count = 0;
    const ScriptRenderBuffer* buffers = ColorsOf(colors, count);
    Validate(count, buffers, *depth);
    SetRenderTargetFromBuffers(count, buffers, *depth, mip, face, slice);
}

// The action arrays are read for every colour buffer: a shorter one is refused rather than read
// past its end.
void ActionsOf(ScriptingArrayPtr actions, int count, const char* name, std::uint8_t* out)
{
    const std::uint64_t length = actions != nullptr ? GetArrayLength64(actions) : 0;
    if (length < static_cast<std::uint64_t>(count))
        RaiseArgumentException("%s has %llu entries for %d color buffers", name,
                               static_cast<unsigned long long>(length), count);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(
            *static_cast<const std::int32_t*>(GetScriptingArrayElementAddress(actions, i, 4)));
}

void Graphics_Internal_SetMRTFullSetup(ScriptingArrayPtr colors, const ScriptRenderBuffer* depth, int mip,
                                       int face, int slice, ScriptingArrayPtr colorLoads,
                                       ScriptingArrayPtr colorStores, int depthLoad, int depthStore)
{
    int count = 0;
    const ScriptRenderBuffer* buffers = ColorsOf(colors, count);
    Validate(count, buffers, *depth);
    std::uint8_t loads[kMaxColorRenderTargets] = {};
    std::uint8_t stores[kMaxColorRenderTargets] = {};
    ActionsOf(colorLoads, count, "colorLoadActions", loads);
    ActionsOf(colorStores, count, "colorStoreActions", stores);
    SetRenderTargetFullSetup(count, buffers, *depth, mip, face, slice, loads, stores,
                             static_cast<std::uint8_t>(depthLoad), static_cast<std::uint8_t>(depthStore));
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.RenderTexture::GetColorBuffer", RenderTexture_GetColorBuffer),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.RenderTexture::GetDepthBuffer", RenderTexture_GetDepthBuffer),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::Internal_SetRTSimple", Graphics_Internal_SetRTSimple),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::Internal_SetMRTSimple", Graphics_Internal_SetMRTSimple),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::Internal_SetMRTFullSetup",
                            Graphics_Internal_SetMRTFullSetup),
};
} // namespace

void RegisterRenderBufferBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
