#include "Runtime/GfxDevice/GfxDevice.h"

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramCreation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Time/TimeSource.h"

namespace
{
// Process-wide and never reused: ids below 11 are the engine's own textures.
std::atomic<TextureID> s_TextureIDCounter{10};
std::atomic<ComputeBufferID> s_ComputeBufferIDCounter{0};

std::atomic<SharedMeshDataRelease> s_SharedMeshDataRelease{nullptr};
std::atomic<SharedTextureDataRelease> s_SharedTextureDataRelease{nullptr};
std::atomic<ShaderSubProgramDestroy> s_ShaderSubProgramDestroy{nullptr};
std::atomic<AsyncResourceUploadFunction> s_AsyncResourceUpload{nullptr};
std::atomic<SyncAsyncResourceUploadFunction> s_SyncAsyncResourceUpload{nullptr};

// The device event a plugin's device-event callback is run as.
constexpr int kPluginDeviceEventCallbackID = 6;

void InitializeState(GfxDeviceState& state)
{
    state.worldMatrix.SetIdentity();
    state.projectionAsPassed.SetIdentity();
    state.worldViewMatrix.SetIdentity();
    state.worldViewDirty = false;
    state.insideFrame = false;
    state.activeCubemapFace = -1;
    state.activeMipLevel = 0;
    state.activeDepthSlice = 0;
    state.stereoEyeIndex = 0;
    state.activeStereoEye = 0;
    state.invertProjection = false;
    state.userBackfaceInversion = false;
    state.forcedCullMode = -1;
    state.userDepthBias = 0.0f;
    state.userSlopeDepthBias = 0.0f;
    state.stereoScale = Vector2f(1.0f, 1.0f);
    state.stereoOffset = Vector2f(0.0f, 0.0f);
    state.stateChanged = true;
}

void NegateRow(Matrix4x4f& m, int row)
{
    for (int column = 0; column < 4; ++column)
        m.Get(row, column) = -m.Get(row, column);
}
} // namespace

GfxDevice::GfxDevice(MemLabelIdentifier label) : m_MemoryLabel(label)
{
    static std::atomic<std::uint64_t> s_NextSerial{1};
    m_DeviceSerial = s_NextSerial.fetch_add(1, std::memory_order_relaxed);
    InitializeState(m_State);
}

GfxDevice::~GfxDevice()
{
    // Jobs still running must not outlive the device they render with; the declaration flush of
    // SyncAsyncExecuteJobs is of no use to a device going away.
    WaitForAsyncFences();
    DestroyDynamicGeometryBuffer();
    for (VertexDeclaration* declaration : m_VertexDeclarations)
        MOXEL_DELETE(declaration, kMemGfxDevice);
}

void GfxDevice::InvalidateState()
{
    m_Immediate.ResetCurrentVertex();
    m_State.userBackfaceInversion = false;
    m_State.forcedCullMode = -1;
    m_State.stateChanged = true;
}

void GfxDevice::SetActiveTier(int tier)
{
    GetGraphicsCaps()->currentTier = tier;
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (m_State.invertProjection == invert)
        return;
    m_State.invertProjection = invert;
    m_State.stateChanged = true;
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.changed = 1;
    // The whole of row 1: an off-centre projection has terms beyond (1,1) and (1,3) there.
    NegateRow(params.matrices[kShaderMatProjection], 1);
    params.vectors[kShaderVecProjectionParams].x = invert ? -1.0f : 1.0f;
    m_MatrixChangeBits |= kGfxProjectionMatrixChanged;
    MultiplyMatrices4x4(params.matrices[kShaderMatProjection], params.matrices[kShaderMatView],
                        params.matrices[kShaderMatViewProjection]);
}

int GfxDevice::GetRenderJobCount(int /*itemCount*/, int /*flags*/) const
{
    return AreGraphicsJobsEnabled() ? GetJobWorkerThreadCount() : 1;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& world, int transformType)
{
    SetWorldMatrix(world);
    SetOddNegativeScale((transformType & 4) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& world)
{
    m_State.worldMatrix = world;
    m_State.worldViewDirty = true;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& view)
{
    BuiltinShaderParamValues& params = m_State.builtinParams;
    m_State.worldViewDirty = true;
    params.changed = 1;
    params.matrices[kShaderMatView] = view;
    InvertMatrix3DAffine(view, params.matrices[kShaderMatInvView]);
    m_State.worldMatrix.SetIdentity();
    m_MatrixChangeBits |= kGfxViewMatrixChanged;
    MultiplyMatrices4x4(params.matrices[kShaderMatProjection], params.matrices[kShaderMatView],
                        params.matrices[kShaderMatViewProjection]);
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& projection)
{
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.changed = 1;
    params.matrices[kShaderMatProjection] = projection;
    // Converted by the device that renders, so that the form matches its API behind a client too.
    const GfxDevice* real = GetRealGfxDevice();
    (real != nullptr ? real : this)
        ->CalculateDeviceProjectionMatrix(params.matrices[kShaderMatProjection], GetGraphicsCaps()->glStyleClipSpace,
                                          m_State.invertProjection);
    m_State.projectionAsPassed = projection;
    m_MatrixChangeBits |= kGfxProjectionMatrixChanged;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.changed = 1;
    MultiplyMatrices4x4(params.matrices[kShaderMatProjection], params.matrices[kShaderMatView],
                        params.matrices[kShaderMatViewProjection]);
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if (m_State.worldViewDirty)
    {
        MultiplyMatrices4x4(m_State.builtinParams.matrices[kShaderMatView], m_State.worldMatrix,
                            m_State.worldViewMatrix);
        m_State.worldViewDirty = false;
    }
    return m_State.worldViewMatrix;
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool glStyleClipSpace, bool invertY) const
{
    if (glStyleClipSpace)
        return;
    if (invertY)
        NegateRow(m, 1);
    // Clip depth -w..w to 0..w, or w..0 for a reversed depth buffer.
    const float scale = GetGraphicsCaps()->reversedDepth ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = scale * m.Get(2, column) + 0.5f * m.Get(3, column);
}

void SetAsyncResourceUploadFunctions(AsyncResourceUploadFunction upload, SyncAsyncResourceUploadFunction sync)
{
    s_AsyncResourceUpload.store(upload, std::memory_order_release);
    s_SyncAsyncResourceUpload.store(sync, std::memory_order_release);
}

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID stopTextureID)
{
    if (AsyncResourceUploadFunction upload = s_AsyncResourceUpload.load(std::memory_order_acquire))
        upload(*this, timeSliceMs, bufferSizeMB, stopTextureID);
}

void GfxDevice::SyncAsyncResourceUpload(TextureID texture, AsyncUploadRequest* request, std::int32_t counter,
                                        int bufferSizeMB)
{
    if (SyncAsyncResourceUploadFunction sync = s_SyncAsyncResourceUpload.load(std::memory_order_acquire))
        sync(*this, texture, request, counter, bufferSizeMB);
}

void GfxDevice::SetStereoScaleOffset(const Vector2f& scale, const Vector2f& offset)
{
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.changed = 1;
    params.vectors[kShaderVecStereoScaleOffset] = Vector4f(scale.x, scale.y, offset.x, offset.y);
    m_State.stereoScale = scale;
    m_State.stereoOffset = offset;
    m_State.stateChanged = true;
}

void GfxDevice::SetStereoActiveEye(int eye)
{
    BuiltinShaderParamValues& params = m_State.builtinParams;
    params.changed = 1;
    params.vectors[kShaderVecStereoEyeIndex].x = eye != 0 ? 1.0f : 0.0f;
    m_State.stereoEyeIndex = eye;
    m_State.stateChanged = true;
}

void GfxDevice::SendVRDeviceEventWithFloat(int eventType, float value)
{
    int bits;
    std::memcpy(&bits, &value, sizeof(bits));
    SendVRDeviceEvent(eventType, bits);
}

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output)
{
    return CreateDeviceGpuProgram(programType, source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    MOXEL_DELETE(program, kMemGfxDevice);
}

void GfxDevice::WaitForAsyncFences()
{
    if (m_AsyncFences.empty())
        return;
    for (std::size_t i = m_AsyncFences.size(); i-- > 0;)
        if (m_AsyncFences[i].group != nullptr)
            SyncJobFence(m_AsyncFences[i]);
    m_AsyncFences.clear();
}

void GfxDevice::SyncAsyncExecuteJobs()
{
    WaitForAsyncFences();
    if (AreGraphicsJobsEnabled())
        FlushVertexDeclarationCache();
}

JobFence& GfxDevice::AddExecuteAsyncFence(JobFunc jobFunc, void* userData, const JobFence& dependsOn,
                                          JobBatchDispatcher& dispatcher)
{
    JobFence* fence = m_AsyncFences.emplace_back();
    dispatcher.ScheduleJobDepends(*fence, jobFunc, userData, dependsOn);
    return *fence;
}

void GfxDevice::ExecuteAsync(int count, GfxAsyncCommandFunc jobFunc, GfxAsyncCommand** jobData, void* userData,
                             const JobFence& dependsOn)
{
    WaitForJobFence(dependsOn);
    for (int i = 0; i < count; ++i)
    {
        jobData[i]->device = this;
        jobFunc(jobData[i], userData);
        jobData[i]->Complete();
    }
}

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    const SharedMeshDataRelease release = s_SharedMeshDataRelease.load(std::memory_order_acquire);
    if (data != nullptr && release != nullptr)
        release(data);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    const SharedTextureDataRelease release = s_SharedTextureDataRelease.load(std::memory_order_acquire);
    if (data != nullptr && release != nullptr)
        release(data);
}

void ReleaseGfxRefCountedObject(GfxRefCountedObject* object)
{
    if (object == nullptr || object->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelIdentifier label = object->m_Label;
    MOXEL_DELETE(object, label);
}

void GfxDevice::ReleaseRefCountedObject(GfxRefCountedObject* object)
{
    ReleaseGfxRefCountedObject(object);
}

TextureID GfxDevice::CreateTextureID()
{
    return s_TextureIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GfxDevice::ResetFrameStats()
{
    m_FrameStats.ResetFrame();
}

void GfxDevice::BeginFrameStats()
{
    m_FrameStats.BeginTimer(TimeSinceStartup());
}

void GfxDevice::EndFrameStats()
{
    m_FrameStats.EndTimer(TimeSinceStartup());
}

void GfxDevice::SaveFrameStats()
{
    m_SavedFrameStats.CopyFrameFiguresFrom(m_FrameStats);
}

void GfxDevice::RestoreFrameStats()
{
    m_FrameStats.CopyFrameFiguresFrom(m_SavedFrameStats);
}

void GfxDevice::SetUserDepthBias(float bias, float slopeBias)
{
    m_State.userDepthBias = bias;
    m_State.userSlopeDepthBias = slopeBias;
    m_State.stateChanged = true;
}

void GfxDevice::GetUserDepthBias(float* bias, float* slopeBias) const
{
    if (bias != nullptr)
        *bias = m_State.userDepthBias;
    if (slopeBias != nullptr)
        *slopeBias = m_State.userSlopeDepthBias;
}

void GfxDevice::IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                        std::size_t /*dataSize*/)
{
    if (callback != nullptr)
        callback(eventID, data);
}

void GfxDevice::InvokeDeviceEventCallback(PluginEventAndDataCallback callback, void* data)
{
    IssuePluginEventAndData(callback, kPluginDeviceEventCallbackID, data, 0);
}

void GfxDevice::IssuePluginEvent(int eventID)
{
    IssuePluginRenderEvent(eventID);
}

void GfxDevice::IssuePluginEventWithCallback(PluginEventCallback callback, int eventID)
{
    if (callback == nullptr)
        return;
    BeginPluginEvent();
    callback(eventID);
    EndPluginEvent();
}

void GfxDevice::SaveStateBlock(std::uint8_t* out) const
{
    std::memcpy(out, &m_State, sizeof(m_State));
}

void GfxDevice::RestoreStateBlock(const std::uint8_t* in)
{
    std::memcpy(&m_State, in, sizeof(m_State));
}

void GfxDevice::CopyContextDataFrom(GfxDevice* other)
{
    if (other == nullptr || other == this)
        return;
    GfxDeviceState block;
    InitializeState(block);
    block.stateChanged = false;
    std::uint8_t bytes[kStateBlockSize];
    std::memcpy(bytes, &block, sizeof(block));
    other->SaveStateBlock(bytes);
    RestoreStateBlock(bytes);
}

void GfxDevice::ReloadShadersAfterContextChange(int flags)
{
    const GfxContextChangeHooks& hooks = GetGfxContextChangeHooks();
    if ((flags & 4) != 0 && hooks.reloadTextures != nullptr)
        hooks.reloadTextures();
    if ((flags & 2) != 0)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 1) != 0 && hooks.releaseRenderTextures != nullptr)
        hooks.releaseRenderTextures();
}

void GfxThreadableDevice::SetShadersMainThread(const GpuProgramState&, const ShaderPropertyStore*,
                                               const ShaderPropertyStore*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void FlipRectVertically(RectInt& rect, int height)
{
    const int top = height - rect.y;
    const int bottom = height - (rect.y + rect.height);
    const int y = std::max(0, std::min(top, bottom));
    const int h = std::max(0, std::max(top, bottom) - y);
    rect.y = y;
    rect.height = h;
}

void SetSharedMeshDataRelease(SharedMeshDataRelease release)
{
    s_SharedMeshDataRelease.store(release, std::memory_order_release);
}

void SetSharedTextureDataRelease(SharedTextureDataRelease release)
{
    s_SharedTextureDataRelease.store(release, std::memory_order_release);
}

void SetShaderSubProgramDestroy(ShaderSubProgramDestroy destroy)
{
    s_ShaderSubProgramDestroy.store(destroy, std::memory_order_release);
}

void DestroyShaderSubProgram(ShaderSubProgram* subProgram, GfxDevice& device)
{
    const ShaderSubProgramDestroy destroy = s_ShaderSubProgramDestroy.load(std::memory_order_acquire);
    if (subProgram != nullptr && destroy != nullptr)
        destroy(subProgram, device);
}
