#include "Runtime/GfxDevice/Threaded/Tests/TraceGfxDevice.h"

#include <cstring>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/Utilities/Word.h"

void GfxTrace::Add(const std::string& line)
{
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(line);
    threads.push_back(GetCurrentThreadIdentity());
}

std::vector<std::string> GfxTrace::Lines()
{
    std::lock_guard<std::mutex> guard(lock);
    return lines;
}

bool GfxTrace::AllOn(ThreadId thread)
{
    std::lock_guard<std::mutex> guard(lock);
    for (ThreadId t : threads)
        if (!pthread_equal(t, thread))
            return false;
    return true;
}

bool GfxTrace::NoneOn(ThreadId thread)
{
    std::lock_guard<std::mutex> guard(lock);
    for (ThreadId t : threads)
        if (pthread_equal(t, thread))
            return false;
    return true;
}

std::vector<std::string> GfxTrace::LinesOn(ThreadId thread)
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> on;
    for (std::size_t i = 0; i < threads.size(); ++i)
        if (pthread_equal(threads[i], thread))
            on.push_back(lines[i]);
    return on;
}

std::size_t GfxTrace::Size()
{
    std::lock_guard<std::mutex> guard(lock);
    return lines.size();
}

std::uint64_t HashBytes(const void* data, std::size_t size)
{
    std::uint64_t hash = 1469598103934665603ull;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; bytes != nullptr && i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::string Describe(const GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return "none";
    return FormatString("buffer[%u,%d]", buffer->GetSize(), buffer->GetDesc().target).c_str();
}
std::string Describe(const RenderSurface* surface)
{
    if (surface == nullptr)
        return "none";
    return FormatString("surface[%dx%d,%s]", surface->width, surface->height,
                        surface->backBuffer != 0 ? "back" : "texture")
        .c_str();
}

TraceGfxDevice::~TraceGfxDevice()
{
    Add("destroyed");
}

void TraceGfxDevice::Clear(std::uint32_t flags, const ColorRGBAf& color, float depth, int stencil)
{
    Add(FormatString("Clear %u %g %g %g %g %g %d", flags, color.r, color.g, color.b, color.a, depth, stencil).c_str());
}

const DeviceBlendState* TraceGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    Add(FormatString("CreateBlendState %u", state.renderTargets[0].writeMask).c_str());
    return m_States.Get(state);
}

void TraceGfxDevice::SetBlendState(const DeviceBlendState* state)
{
    Add(FormatString("SetBlendState %d", state != nullptr ? int(state->sourceState.renderTargets[0].writeMask) : -1)
            .c_str());
}

void TraceGfxDevice::SetInvertCulling(bool invert)
{
    Add(FormatString("SetInvertCulling %d", invert ? 1 : 0).c_str());
}

void TraceGfxDevice::SetInvertProjectionMatrix(bool invert)
{
    Add(FormatString("SetInvertProjectionMatrix %d", invert ? 1 : 0).c_str());
}

void TraceGfxDevice::CopyTexture(TextureID source, TextureID destination)
{
    Add(FormatString("CopyTexture %u %u", source, destination).c_str());
}

void TraceGfxDevice::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                                       int height, TextureID destination, int destinationElement, int destinationMip,
                                       int destinationX, int destinationY)
{
    Add(FormatString("CopyTextureRegion %u %d %d %d %d %d %d %u %d %d %d %d", source, sourceElement, sourceMip, x, y,
                     width, height, destination, destinationElement, destinationMip, destinationX, destinationY)
            .c_str());
}

void TraceGfxDevice::SetTextureName(TextureID texture, const char* name)
{
    Add(FormatString("SetTextureName %u %s", texture, name).c_str());
}

void TraceGfxDevice::SetActiveStereoEye(int eye)
{
    Add(FormatString("SetActiveStereoEye %d", eye).c_str());
}

void TraceGfxDevice::SendVRDeviceEvent(int eventType, int data)
{
    Add(FormatString("SendVRDeviceEvent %d %d", eventType, data).c_str());
}

void TraceGfxDevice::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount,
                                             int instanceCount, int startIndex)
{
    Add(FormatString("DrawIndexedNullGeometry %d %s %d %d %d", int(topology), Describe(indices).c_str(), indexCount,
                     instanceCount, startIndex)
            .c_str());
}

void TraceGfxDevice::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    Add(FormatString("SetRandomWriteTargetTexture %d %u", index, texture).c_str());
}

void TraceGfxDevice::SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size,
                                          std::size_t offset)
{
    Add(FormatString("SetComputeBufferData %u %zu %zu %llx", buffer, size, offset,
                     static_cast<unsigned long long>(HashBytes(data, size)))
            .c_str());
}

void TraceGfxDevice::GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size,
                                          std::size_t offset)
{
    Add(FormatString("GetComputeBufferData %u %zu %zu", buffer, size, offset).c_str());
    for (std::size_t i = 0; i < size; ++i)
        static_cast<std::uint8_t*>(destination)[i] = static_cast<std::uint8_t>(i);
}

void TraceGfxDevice::SetWorldMatrix(const Matrix4x4f& world)
{
    GfxDevice::SetWorldMatrix(world);
    Add(FormatString("SetWorldMatrix %g %g %g", world.Get(0, 3), world.Get(1, 3), world.Get(2, 3)).c_str());
}

void TraceGfxDevice::SetViewport(const RectInt& rect)
{
    Add(FormatString("SetViewport %d %d %d %d", rect.x, rect.y, rect.width, rect.height).c_str());
}

void TraceGfxDevice::SetScissorRect(const RectInt& rect)
{
    Add(FormatString("SetScissorRect %d %d %d %d", rect.x, rect.y, rect.width, rect.height).c_str());
}

void TraceGfxDevice::DisableScissor()
{
    Add("DisableScissor");
}

void TraceGfxDevice::SetTextures(int stage, int count, const TextureBinding* textures)
{
    std::string line = FormatString("SetTextures %d %d", stage, count).c_str();
    for (int i = 0; i < count; ++i)
        line += FormatString(" (%d,%d,%u)", textures[i].textureUnit, textures[i].samplerIndex, textures[i].textureID)
                    .c_str();
    Add(line);
}

void TraceGfxDevice::SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params)
{
    Add(FormatString("SetTextureParams %u %d %d %g", texture, params.filter, params.wrapU, params.mipBias).c_str());
}

GfxBuffer* TraceGfxDevice::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags)
{
    GfxBuffer* buffer = NullGfxDevice::CreateBuffer(desc, initialData, flags);
    Add(FormatString("CreateBuffer %u %d %u %llx", desc.size, desc.target, flags,
                     static_cast<unsigned long long>(HashBytes(initialData, initialData ? desc.size : 0)))
            .c_str());
    return buffer;
}

void TraceGfxDevice::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags)
{
    Add(FormatString("UpdateBuffer %s %u %llx", Describe(buffer).c_str(), flags,
                     static_cast<unsigned long long>(HashBytes(data, data && buffer ? buffer->GetSize() : 0)))
            .c_str());
}

void* TraceGfxDevice::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    Add(FormatString("BeginBufferWrite %s %zu %zu", Describe(buffer).c_str(), offset, size).c_str());
    std::vector<std::uint8_t>& bytes = m_Mapped[buffer];
    bytes.assign(size, 0);
    return bytes.data();
}

void TraceGfxDevice::EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten)
{
    const std::vector<std::uint8_t>& bytes = m_Mapped[buffer];
    Add(FormatString("EndBufferWrite %s %zu %llx", Describe(buffer).c_str(), bytesWritten,
                     static_cast<unsigned long long>(HashBytes(bytes.data(), std::min(bytesWritten, bytes.size()))))
            .c_str());
    m_Mapped.erase(buffer);
}

void TraceGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    Add(FormatString("DeleteBuffer %s", Describe(buffer).c_str()).c_str());
    NullGfxDevice::DeleteBuffer(buffer);
}

VertexDeclaration* TraceGfxDevice::GetVertexDeclaration(const VertexDeclarationKey& key)
{
    Add(FormatString("GetVertexDeclaration %u", key.wantedChannels).c_str());
    return GfxDevice::GetVertexDeclaration(key);
}

void TraceGfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 std::uint32_t channelMask)
{
    std::string line = FormatString("DrawBuffers %s %d", Describe(indexBuffer).c_str(), streamCount).c_str();
    for (int i = 0; i < streamCount; ++i)
        line += " " + Describe(streams[i].buffer) + FormatString("/%u", streams[i].stride).c_str();
    for (int i = 0; i < rangeCount; ++i)
        line += FormatString(" [%d %u %u]", ranges[i].topology, ranges[i].indexCount, ranges[i].vertexCount).c_str();
    line += FormatString(" decl %u mask %u", declaration != nullptr ? declaration->key.wantedChannels : 0u,
                         channelMask)
                .c_str();
    Add(line);
}

void TraceGfxDevice::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    Add(FormatString("DrawNullGeometry %d %d %d", int(topology), vertexCount, instanceCount).c_str());
}

bool TraceGfxDevice::CreateColorRenderSurfacePlatform(RenderSurface* surface, int format)
{
    Add(FormatString("CreateColorRenderSurfacePlatform %s %d", Describe(surface).c_str(), format).c_str());
    return true;
}

void TraceGfxDevice::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    Add(FormatString("DestroyRenderSurfacePlatform %s", Describe(surface).c_str()).c_str());
}

void TraceGfxDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    NullGfxDevice::SetRenderTargetsImpl(setup);
    Add(FormatString("SetRenderTargets %d %s %s", setup.colorCount, Describe(setup.color[0]).c_str(),
                     Describe(setup.depth).c_str())
            .c_str());
}

void TraceGfxDevice::UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size,
                                     int width, int height, int format, int mipCount, std::uint32_t uploadFlags,
                                     int usageMode)
{
    Add(FormatString("UploadTexture2D %u %d %zu %d %d %d %d %u %d %llx", texture, dimension, size, width, height, format,
                     mipCount, uploadFlags, usageMode, static_cast<unsigned long long>(HashBytes(data, size)))
            .c_str());
}

void TraceGfxDevice::DeleteTexture(TextureID texture)
{
    Add(FormatString("DeleteTexture %u", texture).c_str());
}

void TraceGfxDevice::BeginFrame()
{
    NullGfxDevice::BeginFrame();
    Add("BeginFrame");
}

void TraceGfxDevice::EndFrame()
{
    NullGfxDevice::EndFrame();
    Add("EndFrame");
}

void TraceGfxDevice::PresentFrame()
{
    Add("PresentFrame");
}

void TraceGfxDevice::FinishRendering()
{
    Add("FinishRendering");
}

bool TraceGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32)
{
    Add(FormatString("CaptureScreenshot %d %d %d %d", left, bottom, width, height).c_str());
    for (int i = 0; rgba32 != nullptr && i < width * height * 4; ++i)
        rgba32[i] = static_cast<std::uint8_t>(i);
    return true;
}

GpuProgram* TraceGfxDevice::CreateGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output)
{
    Add(FormatString("CreateGpuProgram %d %s", programType, source).c_str());
    return NullGfxDevice::CreateGpuProgram(programType, source, output);
}

void TraceGfxDevice::SetShadersThreadable(const GpuProgramState& state, const ShaderPropertyStore* localProperties,
                                          const ShaderPropertyStore* globalProperties)
{
    // Each bound stage's parameter values, as the 32-bit words they are made of.
    std::string line = FormatString("SetShadersThreadable %d %d", localProperties != nullptr ? 1 : 0,
                                    globalProperties != nullptr ? 1 : 0)
                           .c_str();
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        if (state.programs[stage] == nullptr)
            continue;
        line += FormatString(" s%d:", stage).c_str();
        for (std::size_t at = 0; at + 4 <= state.valueSizes[stage]; at += 4)
        {
            std::uint32_t word = 0;
            std::memcpy(&word, state.values[stage] + at, sizeof(word));
            line += FormatString(at == 0 ? "%08x" : ",%08x", word).c_str();
        }
    }
    Add(line);
}

DynamicGeometryBuffer* TraceGfxDevice::CreateDynamicGeometryBuffer()
{
    return MOXEL_NEW(RecordingGeometryBuffer, GetMemoryLabel());
}

bool TraceGfxDevice::AcquireThreadOwnership()
{
    return true;
}

void TraceGfxDevice::ReleaseThreadOwnership()
{
}

namespace
{
GfxTrace* s_FactoryTrace = nullptr;

GfxDevice* MakeTraceDevice(int, std::uint32_t)
{
    return MOXEL_NEW(TraceGfxDevice, kMemGfxDevice, *s_FactoryTrace);
}
} // namespace

GfxDevice* CreateTracedDevice(GfxTrace& trace, std::uint32_t flags)
{
    s_FactoryTrace = &trace;
    return CreateGfxDeviceClient(kGfxRendererNull, flags, &MakeTraceDevice);
}

GfxDevice* MakeTracedDevice(TracedDeviceMode mode, GfxTrace& trace)
{
    if (mode == kDirect)
        return MOXEL_NEW(TraceGfxDevice, kMemGfxDevice, trace);
    return CreateTracedDevice(trace, mode == kThreaded ? std::uint32_t(kGfxCreateThreaded) : 0u);
}

void DestroyTracedDevice(GfxDevice* device)
{
    MOXEL_DELETE(device, kMemGfxDevice);
    SetGfxThreadingMode(kGfxThreadingModeAutomatic);
}
