// The trace device's compute, skinning, indirect-draw, texture, surface, naming, plugin and upload
// operations: one line each, with the values that reached the device, data by size and hash and
// handed-out handles by their number.

#include <cstring>

#include "Runtime/GfxDevice/Threaded/Tests/TraceGfxDevice.h"
#include "Runtime/Utilities/Word.h"

namespace
{
unsigned long long Number(const void* handle)
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle));
}
unsigned long long Hash(const void* data, std::size_t size)
{
    return static_cast<unsigned long long>(HashBytes(data, data != nullptr ? size : 0));
}
} // namespace

void TraceGfxDevice::SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value)
{
    Add(FormatString("SetComputeBufferCounterValue %u %u", buffer, value).c_str());
}

void TraceGfxDevice::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                            std::uint32_t destinationOffset)
{
    Add(FormatString("CopyComputeBufferCount %u %u %u", source, destination, destinationOffset).c_str());
}

void TraceGfxDevice::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    Add(FormatString("SetRandomWriteTargetBuffer %d %u", index, buffer).c_str());
}

ComputeProgramHandle TraceGfxDevice::CreateComputeProgram(const std::uint8_t* code, std::size_t size)
{
    const ComputeProgramHandle handle{reinterpret_cast<void*>(++m_NextHandle)};
    Add(FormatString("CreateComputeProgram %zu %llx -> %llu", size, Hash(code, size), Number(handle.object)).c_str());
    return handle;
}

void TraceGfxDevice::DestroyComputeProgram(ComputeProgramHandle& program)
{
    Add(FormatString("DestroyComputeProgram %llu", Number(program.object)).c_str());
    program = ComputeProgramHandle{};
}

void TraceGfxDevice::ResolveComputeProgramResources(ComputeProgramHandle& program, ComputeShaderKernel& kernel,
                                                    ComputeShaderConstantBuffers&, ComputeShaderParameters&, int flags)
{
    Add(FormatString("ResolveComputeProgramResources %llu %d", Number(program.object), flags).c_str());
    const std::int32_t answer = 77;
    std::memcpy(static_cast<void*>(&kernel), &answer, sizeof(answer));
}

void TraceGfxDevice::CreateComputeConstantBuffers(int count, const std::uint32_t* sizes,
                                                  ComputeConstantBufferHandle* out)
{
    std::string line = FormatString("CreateComputeConstantBuffers %d", count).c_str();
    for (int i = 0; i < count; ++i)
    {
        out[i] = ComputeConstantBufferHandle{reinterpret_cast<void*>(++m_NextHandle)};
        line += FormatString(" %u->%llu", sizes[i], Number(out[i].object)).c_str();
    }
    Add(line);
}

void TraceGfxDevice::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers)
{
    std::string line = FormatString("DestroyComputeConstantBuffers %d", count).c_str();
    for (int i = 0; i < count; ++i)
    {
        line += FormatString(" %llu", Number(buffers[i].object)).c_str();
        buffers[i].object = nullptr;
    }
    Add(line);
}

void TraceGfxDevice::UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers,
                                                  std::uint32_t dirtyMask, std::uint64_t dataSize,
                                                  const std::uint8_t* data, const std::uint32_t* sizes,
                                                  const std::uint32_t* offsets, const int* bindPoints)
{
    std::string line = FormatString("UpdateComputeConstantBuffers %d %x %llu %llx", count, dirtyMask,
                                    static_cast<unsigned long long>(dataSize), Hash(data, std::size_t(dataSize)))
                           .c_str();
    for (int i = 0; i < count; ++i)
        line += FormatString(" (%llu %u %u %d)", Number(buffers[i].object), sizes[i], offsets[i], bindPoints[i]).c_str();
    Add(line);
}

void TraceGfxDevice::UpdateComputeResources(int textureCount, const TextureBinding* textures,
                                            const SamplerBinding* samplers, int bufferCount,
                                            const ComputeBufferID* buffers, const int* bufferBindPoints)
{
    std::string line = FormatString("UpdateComputeResources %d %d", textureCount, bufferCount).c_str();
    for (int i = 0; i < textureCount; ++i)
        line += FormatString(" t(%d,%u,%u)", textures[i].textureUnit, textures[i].textureID,
                             samplers != nullptr ? samplers[i].samplerState : 0u)
                    .c_str();
    for (int i = 0; i < bufferCount; ++i)
        line += FormatString(" b(%u,%d)", buffers[i], bufferBindPoints[i]).c_str();
    Add(line);
}

void TraceGfxDevice::SetComputeProgram(ComputeProgramHandle program)
{
    Add(FormatString("SetComputeProgram %llu", Number(program.object)).c_str());
}

void TraceGfxDevice::SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& parameter, int elements,
                                       std::size_t size, const void* data)
{
    Add(FormatString("SetComputeUniform %llu name %d type %d at %d [%d] %dx%d %d %zu %llx", Number(program.object),
                     parameter.name, parameter.type, parameter.location, parameter.arraySize, parameter.rows,
                     parameter.columns, elements, size, Hash(data, size))
            .c_str());
}

void TraceGfxDevice::DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y,
                                            std::uint32_t z)
{
    Add(FormatString("DispatchComputeProgram %llu %u %u %u", Number(program.object), x, y, z).c_str());
}

void TraceGfxDevice::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                    std::uint32_t argumentsOffset)
{
    Add(FormatString("DispatchComputeProgramIndirect %llu %u %u", Number(program.object), arguments, argumentsOffset)
            .c_str());
}

void TraceGfxDevice::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                         VertexDeclaration* declaration, std::uint32_t channelMask, int topology,
                                         ComputeBufferID arguments, std::uint32_t argumentsOffset)
{
    std::string line = FormatString("DrawBuffersIndirect %s %d", Describe(indexBuffer).c_str(), streamCount).c_str();
    for (int i = 0; i < streamCount; ++i)
        line += " " + Describe(streams[i].buffer) + FormatString("/%u", streams[i].stride).c_str();
    line += FormatString(" decl %u mask %u topology %d args %u+%u",
                         declaration != nullptr ? declaration->key.wantedChannels : 0u, channelMask, topology, arguments,
                         argumentsOffset)
                .c_str();
    Add(line);
}

void TraceGfxDevice::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indices,
                                                     ComputeBufferID arguments, std::uint32_t argumentsOffset)
{
    Add(FormatString("DrawIndexedNullGeometryIndirect %d %s %u %u", int(topology), Describe(indices).c_str(),
                     arguments, argumentsOffset)
            .c_str());
}

void TraceGfxDevice::ReleaseRefCountedObject(GfxRefCountedObject* object)
{
    Add(FormatString("ReleaseRefCountedObject refs %d", object != nullptr ? object->GetRefCount() : -1).c_str());
    NullGfxDevice::ReleaseRefCountedObject(object);
}

GpuSkinningInfo* TraceGfxDevice::CreateGpuSkinningInfo()
{
    auto* info = reinterpret_cast<GpuSkinningInfo*>(++m_NextHandle);
    Add(FormatString("CreateGpuSkinningInfo -> %llu", Number(info)).c_str());
    return info;
}

void TraceGfxDevice::DeleteGpuSkinningInfo(GpuSkinningInfo* info)
{
    Add(FormatString("DeleteGpuSkinningInfo %llu", Number(info)).c_str());
}

void TraceGfxDevice::UpdateSkinBonePoses(GpuSkinningInfo* info, SkinMeshJobInfo* job)
{
    Add(FormatString("UpdateSkinBonePoses %llu %s", Number(info), job != nullptr ? "poses" : "none").c_str());
}

void TraceGfxDevice::SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skinStream, GpuSkinningInfo* info,
                               GfxBuffer* destination, int vertexCount, int bonesPerVertex, std::uint32_t channelMask,
                               bool flushNow)
{
    Add(FormatString("SkinOnGPU %s/%u %s %llu %s %d %d %u %d", Describe(source.buffer).c_str(), source.stride,
                     Describe(skinStream).c_str(), Number(info), Describe(destination).c_str(), vertexCount,
                     bonesPerVertex, channelMask, flushNow ? 1 : 0)
            .c_str());
}

void TraceGfxDevice::RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture, int dimension)
{
    Add(FormatString("RegisterNativeTexture %u %lld %d", texture, static_cast<long long>(nativeTexture), dimension)
            .c_str());
}

void TraceGfxDevice::UnregisterNativeTexture(TextureID texture)
{
    Add(FormatString("UnregisterNativeTexture %u", texture).c_str());
}

void TraceGfxDevice::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize,
                                          int width, int height, int elementCount, int format, int mipCount,
                                          std::uint32_t uploadFlags)
{
    Add(FormatString("UploadTexture2DArray %u %zu %d %d %d %d %d %u %llx", texture, elementSize, width, height,
                     elementCount, format, mipCount, uploadFlags, Hash(data, elementSize * std::size_t(elementCount)))
            .c_str());
}

void TraceGfxDevice::UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize,
                                            int width, int cubeCount, int format, int mipCount,
                                            std::uint32_t uploadFlags)
{
    Add(FormatString("UploadTextureCubeArray %u %zu %d %d %d %d %u %llx", texture, elementSize, width, cubeCount,
                     format, mipCount, uploadFlags, Hash(data, elementSize * 6 * std::size_t(cubeCount)))
            .c_str());
}

void TraceGfxDevice::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                                        TextureID destination, int destinationElement, int destinationMip,
                                        int destinationMipCount)
{
    Add(FormatString("CopyTextureElement %u %d %d %d %u %d %d %d", source, sourceElement, sourceMip, sourceMipCount,
                     destination, destinationElement, destinationMip, destinationMipCount)
            .c_str());
}

SparseTextureInfo TraceGfxDevice::CreateSparseTexture(TextureID texture, int width, int height, int format,
                                                      int mipCount)
{
    Add(FormatString("CreateSparseTexture %u %d %d %d %d", texture, width, height, format, mipCount).c_str());
    return SparseTextureInfo{int(texture % 7) + 2, 3};
}

void TraceGfxDevice::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                             const std::uint8_t* data, std::size_t size, int rowPitch)
{
    Add(FormatString("UploadSparseTextureTile %u %d %d %d %s %zu %d %llx", texture, tileX, tileY, mipLevel,
                     data != nullptr ? "data" : "unload", size, rowPitch, Hash(data, size))
            .c_str());
}

void TraceGfxDevice::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    Add(FormatString("GenerateRenderSurfaceMips %s", Describe(surface.object).c_str()).c_str());
}

void TraceGfxDevice::ResolveDepthIntoTexture(RenderSurface* color, RenderSurface* depth)
{
    Add(FormatString("ResolveDepthIntoTexture %s %s", Describe(color).c_str(), Describe(depth).c_str()).c_str());
}

void TraceGfxDevice::HintColorSurfaceReleased(RenderSurface* surface, bool discard)
{
    Add(FormatString("HintColorSurfaceReleased %s %d", Describe(surface).c_str(), discard ? 1 : 0).c_str());
}

void TraceGfxDevice::HintDepthSurfaceReused(RenderSurface* surface, int which, int first, int second,
                                            std::uint8_t flags, float value)
{
    Add(FormatString("HintDepthSurfaceReused %s %d %d %d %u %g", Describe(surface).c_str(), which, first, second,
                     unsigned(flags), value)
            .c_str());
}

void TraceGfxDevice::SetSurfaceMSAAFlags(RenderSurface* surface, int flags)
{
    Add(FormatString("SetSurfaceMSAAFlags %s %d", Describe(surface).c_str(), flags).c_str());
}

void TraceGfxDevice::SetRenderSurfaceName(RenderSurface* surface, const char* name)
{
    Add(FormatString("SetRenderSurfaceName %s %s", Describe(surface).c_str(), name).c_str());
}

void TraceGfxDevice::SetBufferName(GfxBuffer* buffer, const char* name)
{
    Add(FormatString("SetBufferName %s %s", Describe(buffer).c_str(), name).c_str());
}

void* TraceGfxDevice::GetNativeTexturePointer(TextureID texture)
{
    Add(FormatString("GetNativeTexturePointer %u", texture).c_str());
    return reinterpret_cast<void*>(std::uintptr_t(texture) * 16);
}

void TraceGfxDevice::IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                             std::size_t)
{
    // The size is the caller's business: through the worker the data arrives copied, without one.
    Add(FormatString("IssuePluginEventAndData %d", eventID).c_str());
    if (callback != nullptr)
        callback(eventID, data);
}

void TraceGfxDevice::InvokeDeviceEventCallback(PluginEventAndDataCallback callback, void* data)
{
    RenderSurface* surface = nullptr;
    if (data != nullptr)
        std::memcpy(&surface, static_cast<const std::uint8_t*>(data) + 8, sizeof(surface));
    Add(FormatString("InvokeDeviceEventCallback %s", data != nullptr ? Describe(surface).c_str() : "no data").c_str());
    NullGfxDevice::InvokeDeviceEventCallback(callback, data);
}

bool TraceGfxDevice::ActivateDisplay(int displayIndex)
{
    Add(FormatString("ActivateDisplay %d", displayIndex).c_str());
    return true;
}

void TraceGfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID stopTextureID)
{
    Add(FormatString("AsyncResourceUpload %d %d %u", timeSliceMs, bufferSizeMB, stopTextureID).c_str());
}

void TraceGfxDevice::ImmediateNormal(float x, float y, float z)
{
    Add(FormatString("ImmediateNormal %g %g %g", x, y, z).c_str());
}

void TraceGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    Add(FormatString("ImmediateTexCoord %d %g %g %g", unit, x, y, z).c_str());
}

void TraceGfxDevice::UpdateConstantBuffer(int id, int size, const void* data)
{
    Add(FormatString("UpdateConstantBuffer %d %d %llx", id, size, Hash(data, std::size_t(size))).c_str());
}
