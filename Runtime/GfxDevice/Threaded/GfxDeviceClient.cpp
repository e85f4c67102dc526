#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kMainRingSize = 0x800000;

template <class T>
std::basic_string<std::uint8_t> KeyOf(const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    return std::basic_string<std::uint8_t>(bytes, bytes + sizeof(T));
}

template <class Map>
void FreeRecords(Map& map)
{
    for (auto& entry : map)
        MOXEL_DELETE(entry.second, kMemGfxThread);
    map.clear();
}
} // namespace

GfxDeviceClient::GfxDeviceClient(std::uint32_t flags)
    : GfxDevice(kMemGfxDevice),
      m_CreationFlags(flags),
      m_ClientThread(GetCurrentThreadIdentity()),
      m_Threaded((flags & kGfxCreateThreaded) != 0),
      m_Serialize(m_Threaded)
{
    if ((flags & kGfxCreateJobClient) != 0)
    {
        m_Threaded = m_Serialize = true;
        m_JobStream = MOXEL_NEW(ChainedCommandStream, kMemGfxThread, GetClientWorkerChainAllocator());
    }
    else if (m_Threaded)
        m_MainStream.Create(StreamRingBuffer::kModeThreadedRing, kMainRingSize, kMemGfxDevice);
    m_RecordingStream.Create(StreamRingBuffer::kModeGrowable, 0, kMemGfxThread);
    m_Contexts[0].stream = m_JobStream != nullptr ? static_cast<ThreadedByteStream*>(m_JobStream) : &m_MainStream;
    m_Contexts[1].stream = &m_RecordingStream;
    m_BackBufferColorRecord.common.samples = 1;
    m_BackBufferColorRecord.common.dimension = 2;
    m_BackBufferColorRecord.common.backBuffer = 1;
    m_BackBufferColorRecord.common.colorSurface = 1;
    m_BackBufferDepthRecord.common.samples = 1;
    m_BackBufferDepthRecord.common.dimension = 2;
    m_BackBufferDepthRecord.common.backBuffer = 1;
    m_BackBufferColor = &m_BackBufferColorRecord.common;
    m_BackBufferDepth = &m_BackBufferDepthRecord.common;
}

GfxDeviceClient::~GfxDeviceClient()
{
    if (IsJobClient())
    {
        // The worker and real device are the main client's; the default buffers went through its
        // stream (DestroyGraphicsJobClients).
        m_Worker = nullptr;
    }
    else
    {
        DestroyGraphicsJobClients(*this);
        ReleaseDefaultVertexBuffers();
        if (m_Threaded && DirectDevice() != nullptr && m_Worker != nullptr && !WorkerFailed())
        {
            ThreadedStreamWriter writer(m_MainStream, 0, false);
            writer.WriteCommand(kGfxCmdDestroyClient);
            m_MainStream.SubmitWriteData();
            m_Worker->WaitForCompletion();
        }
        // The worker joins its thread and destroys the real device.
        if (m_Worker != nullptr)
            MOXEL_DELETE(m_Worker, kMemGfxDevice);
    }
    FreeRecords(m_RasterStates);
    FreeRecords(m_StencilStates);
    FreeRecords(m_DepthStates);
    FreeRecords(m_BlendStates);
    FreeRecords(m_VertexDeclarationHolders);
    m_RecordingStream.Destroy();
    m_MainStream.Destroy();
    MOXEL_DELETE(m_JobStream, kMemGfxThread);
}

bool GfxDeviceClient::CreateWorkerAndDevice(GfxRealDeviceFactory factory, int renderer)
{
    if ((m_CreationFlags & kGfxClientNoWorker) != 0)
    {
        m_Renderer = kGfxRendererNull;
        m_MaxQueuedFrames = 1;
        return true;
    }
    m_Worker = MOXEL_NEW(GfxDeviceWorker, kMemGfxDevice, &m_MainStream);
    const bool workerThread = m_Threaded && (m_CreationFlags & kGfxClientWorkerWithoutThread) == 0;
    GfxDevice* real = m_Worker->Startup(factory, renderer, m_CreationFlags & kGfxClientFactoryFlag, workerThread);
    if (real == nullptr)
        return false;
    BindRealDevice(real);
    AcquireThreadOwnership();
    if (GfxThreadableDevice* threadable = real->AsThreadableDevice())
        threadable->BindToCurrentThread(false);
    ReleaseThreadOwnership();
    return true;
}

void GfxDeviceClient::BindRealDevice(GfxDevice* real)
{
    m_RealDevice = real;
    m_Renderer = real->GetRenderer();
    m_MaxQueuedFrames = real->GetMaxQueuedFrames();
    m_DeviceCacheKey = real->GetDeviceCacheKey();
    LinkBackBuffers();
}

void GfxDeviceClient::LinkBackBuffers()
{
    m_BackBufferColorRecord.real.store(m_RealDevice->GetBackBufferColorSurface(), std::memory_order_release);
    m_BackBufferDepthRecord.real.store(m_RealDevice->GetBackBufferDepthSurface(), std::memory_order_release);
}

ThreadedStreamWriter GfxDeviceClient::Writer()
{
    return WriterFor(GetCurrentStream(), m_RecordingDepth != 0);
}

ThreadedStreamWriter GfxDeviceClient::WriterFor(ThreadedByteStream& stream, bool recording)
{
    const std::uint32_t inlineLimit = &stream == m_JobStream ? ChainedCommandStream::GetInlineLimit() : 0;
    return ThreadedStreamWriter(stream, inlineLimit, recording);
}

void GfxDeviceClient::SubmitAndWait()
{
    Submit();
    if (m_Worker != nullptr && m_Threaded)
        m_Worker->WaitForCompletion();
}

void GfxDeviceClient::WriteDataBlock(const void* data, std::uint64_t size)
{
    ThreadedStreamWriter writer = Writer();
    if (!writer.IsBlockChunked(size))
        Submit();
    writer.WriteBlock(data, size);
    Submit();
}

void GfxDeviceClient::WriteUpload(GfxCommand command, const std::int32_t* record, int fields, const void* data,
                                  std::uint64_t size)
{
    // Uploads never send the caller's pointer alone (the caller does not wait for the command):
    // the pixels are always copied into the stream.
    MarkNonReplayable();
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(command);
    writer.WriteRecord(record, std::uint32_t(fields) * 4);
    WriteDataBlock(data, size);
}

void GfxDeviceClient::WriteStateCommand(GfxCommand command, const void* record)
{
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(command), record);
}

// --- render state ---------------------------------------------------------------------------

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State.worldMatrix.SetIdentity();
    m_State.builtinParams.matrices[kShaderMatView].SetIdentity();
    m_State.builtinParams.matrices[kShaderMatProjection].SetIdentity();
    m_State.projectionAsPassed.SetIdentity();
    m_State.worldViewMatrix.SetIdentity();
    m_State.worldViewDirty = false;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdInvalidateState);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->InvalidateState();
}

int GfxDeviceClient::GetContextLevel() const
{
    return DirectDevice() != nullptr ? DirectDevice()->GetContextLevel() : 0;
}

void GfxDeviceClient::SetMaxQueuedFrames(int frames)
{
    m_MaxQueuedFrames = frames;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetMaxQueuedFrames), std::int32_t(frames));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetMaxQueuedFrames(frames);
}

void GfxDeviceClient::Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    SetSurfaceStates(kClientSurfaceCleared, (clearFlags & kGfxClearColor) != 0,
                     (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0);
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->Clear(clearFlags, color, depth, stencil);
        return;
    }
    struct ClearRecord
    {
        std::uint32_t flags;
        float r, g, b, a;
        float depth;
        std::int32_t stencil;
    };
    const ClearRecord record{clearFlags, color.r, color.g, color.b, color.a, depth, stencil};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdClear);
    writer.WriteRecord(&record, sizeof(record));
    Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_State.invertProjection)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetInvertProjectionMatrix), invert);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetInvertProjectionMatrix(invert);
}

void GfxDeviceClient::RenderTargetBarrier()
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdRenderTargetBarrier);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->RenderTargetBarrier();
}

int GfxDeviceClient::GetRenderJobCount(int itemCount, int flags) const
{
    return DirectDevice() != nullptr ? DirectDevice()->GetRenderJobCount(itemCount, flags) : 1;
}

int GfxDeviceClient::GetMinRenderJobItems() const
{
    return DirectDevice() != nullptr ? DirectDevice()->GetMinRenderJobItems() : GfxDevice::GetMinRenderJobItems();
}

template <class Device, class Desc>
const Device* GfxDeviceClient::CreateState(std::map<StateKey, ClientStateRecord<Device>*>& cache, const Desc& desc,
                                           GfxCommand command, const Device* (GfxDevice::*create)(const Desc&))
{
    const StateKey key = KeyOf(desc);
    auto found = cache.find(key);
    if (found != cache.end())
        return &found->second->state;
    auto* record = MOXEL_NEW(ClientStateRecord<Device>, kMemGfxThread);
    record->state.sourceState = desc;
    cache.emplace(key, record);
    if (ToStream())
    {
        WriteStateCommand(command, record);
        Submit();
    }
    else if (DirectDevice() != nullptr)
        record->real.store((DirectDevice()->*create)(desc), std::memory_order_release);
    return &record->state;
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return CreateState(m_BlendStates, state, kGfxCmdCreateBlendState, &GfxDevice::CreateBlendState);
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateState(m_DepthStates, state, kGfxCmdCreateDepthState, &GfxDevice::CreateDepthState);
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateState(m_StencilStates, state, kGfxCmdCreateStencilState, &GfxDevice::CreateStencilState);
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateState(m_RasterStates, state, kGfxCmdCreateRasterState, &GfxDevice::CreateRasterState);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (ToStream())
        WriteStateCommand(kGfxCmdSetBlendState, state);
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetBlendState(RealState(state));
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (ToStream())
        WriteStateCommand(kGfxCmdSetRasterState, state);
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetRasterState(RealState(state));
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (ToStream())
        WriteStateCommand(kGfxCmdSetDepthState, state);
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetDepthState(RealState(state));
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetStencilState), static_cast<const void*>(state),
                   std::int32_t(stencilRef));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetStencilState(RealState(state), stencilRef);
}

void GfxDeviceClient::SetStencilRefBits(int bits)
{
    m_StencilRefBits = bits;
    m_CurrentContext->stencilRefBits = bits;
}

// The boolean and integer setters that mirror their value and send it on.
#define MOXEL_CLIENT_SETTER(Name, Type, ItemType, Command, Mirror)                                          \
    void GfxDeviceClient::Name(Type value)                                                                   \
    {                                                                                                        \
        Mirror;                                                                                              \
        if (ToStream())                                                                                      \
        {                                                                                                    \
            ThreadedStreamWriter writer = Writer();                                                          \
            WriteItems(writer, std::uint32_t(Command), ItemType(value));                                     \
        }                                                                                                    \
        else if (DirectDevice() != nullptr)                                                                    \
            DirectDevice()->Name(value);                                                                       \
    }

MOXEL_CLIENT_SETTER(SetSRGBWrite, bool, bool, kGfxCmdSetSRGBWrite, m_SRGBWrite = value)
MOXEL_CLIENT_SETTER(SetInvertCulling, bool, bool, kGfxCmdSetInvertCulling,
                    (m_State.userBackfaceInversion = value, m_State.stateChanged = true))
MOXEL_CLIENT_SETTER(SetForceCullMode, int, std::int32_t, kGfxCmdSetForceCullMode,
                    (m_State.forcedCullMode = value, m_State.stateChanged = true))
MOXEL_CLIENT_SETTER(SetWireframe, bool, bool, kGfxCmdSetWireframe, m_Wireframe = value)
MOXEL_CLIENT_SETTER(SetOddNegativeScale, bool, bool, kGfxCmdSetOddNegativeScale, (void)0)
#undef MOXEL_CLIENT_SETTER

void GfxDeviceClient::SetUserDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetUserDepthBias(bias, slopeBias);
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetUserDepthBias), bias, slopeBias);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetUserDepthBias(bias, slopeBias);
}

// --- matrices, viewport and scissor -----------------------------------------------------------

#define MOXEL_CLIENT_MATRIX(Name, Command)                                                                   \
    void GfxDeviceClient::Name(const Matrix4x4f& matrix)                                                     \
    {                                                                                                        \
        GfxDevice::Name(matrix);                                                                             \
        if (ToStream())                                                                                      \
        {                                                                                                    \
            ThreadedStreamWriter writer = Writer();                                                          \
            writer.WriteCommand(Command);                                                                    \
            writer.WriteRecord(&matrix, sizeof(Matrix4x4f));                                                 \
        }                                                                                                    \
        else if (DirectDevice() != nullptr)                                                                    \
            DirectDevice()->Name(matrix);                                                                      \
    }

MOXEL_CLIENT_MATRIX(SetWorldMatrix, kGfxCmdSetWorldMatrix)
MOXEL_CLIENT_MATRIX(SetViewMatrix, kGfxCmdSetViewMatrix)
MOXEL_CLIENT_MATRIX(SetProjectionMatrix, kGfxCmdSetProjectionMatrix)
#undef MOXEL_CLIENT_MATRIX

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdUpdateViewProjectionMatrix);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->UpdateViewProjectionMatrix();
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdSetViewport);
        writer.WriteRecord(&rect, sizeof(RectInt));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorState = 1;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdSetScissorRect);
        writer.WriteRecord(&rect, sizeof(RectInt));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdDisableScissor);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DisableScissor();
}

// --- textures, shaders and programs ----------------------------------------------------------

void GfxDeviceClient::SetTextures(int stage, int count, const TextureBinding* textures)
{
    if (count < 0 || (count > 0 && textures == nullptr))
    {
        ErrorString("SetTextures: a negative count or missing bindings");
        return;
    }
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->SetTextures(stage, count, textures);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdSetTextures), std::int32_t(stage), std::int32_t(count));
    writer.WriteInline(textures, std::uint64_t(count) * sizeof(TextureBinding));
}

void GfxDeviceClient::SetSamplers(int stage, int count, const SamplerBinding* samplers)
{
    if (count < 0 || (count > 0 && samplers == nullptr))
    {
        ErrorString("SetSamplers: a negative count or missing bindings");
        return;
    }
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->SetSamplers(stage, count, samplers);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdSetSamplers), std::int32_t(stage), std::int32_t(count));
    writer.WriteInline(samplers, std::uint64_t(count) * sizeof(SamplerBinding));
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->SetTextureParams(texture, params);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdSetTextureParams), std::int32_t(texture));
    writer.WriteRecord(&params, sizeof(params));
    Submit();
}

bool GfxDeviceClient::TakeDeviceForCall(bool& acquired)
{
    acquired = false;
    if (m_RecordingDepth != 0)
    {
        // A display list cannot hold the call: the recording is played once and not kept. Only
        // a client without a worker thread can still make the call now.
        MarkNonReplayable();
        return !m_Threaded && DirectDevice() != nullptr;
    }
    if (ToStream())
    {
        AcquireThreadOwnership();
        acquired = true;
    }
    return DirectDevice() != nullptr;
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertyStore& properties)
{
    // The property block is flattened by the materials layer above the device, which the stream
    // cannot reach: the worker finishes what is queued and the call is made on this thread.
    bool acquired = false;
    if (TakeDeviceForCall(acquired))
        DirectDevice()->SetShaderPropertiesCopied(properties);
    if (acquired)
        ReleaseThreadOwnership();
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output)
{
    if (!m_Threaded || IsRenderThread() || m_Worker == nullptr || WorkerFailed())
        return DirectDevice() != nullptr ? DirectDevice()->CreateGpuProgram(programType, source, output) : nullptr;
    GfxDeviceWorker::GpuProgramRequest* request = m_Worker->QueueGpuProgramCreation(programType, source, output);
    if (request == nullptr)
        return nullptr;
    // The main stream has one writer, the client's thread. A request of another thread is served
    // when the client's thread next publishes its commands (WriteQueuedProgramCreations).
    if (pthread_equal(GetCurrentThreadIdentity(), m_ClientThread))
        WriteQueuedProgramCreations();
    return m_Worker->WaitForGpuProgram(request);
}

void GfxDeviceClient::WriteQueuedProgramCreations()
{
    if (m_Worker == nullptr || !m_Worker->HasQueuedGpuPrograms())
        return;
    // Always the main stream, even while a display list is being recorded; a job client's own.
    ThreadedByteStream& stream = IsJobClient() ? *static_cast<ThreadedByteStream*>(m_JobStream) : m_MainStream;
    ThreadedStreamWriter writer(stream, 0, false);
    writer.WriteCommand(kGfxCmdCreateGpuProgram);
    stream.SubmitWriteData();
}

void GfxDeviceClient::Submit()
{
    GetCurrentStream().SubmitWriteData();
    if (m_Threaded)
        WriteQueuedProgramCreations();
}

bool GfxDeviceClient::IsShaderActive(int stage) const
{
    if (stage < 0 || stage >= kClientShaderStageCount)
        return false;
    return m_CurrentContext->shaderActive[stage];
}

void GfxDeviceClient::DestroySubProgram(ShaderSubProgram* subProgram)
{
    if (ToStream())
    {
        MarkNonReplayable();
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDestroySubProgram), static_cast<const void*>(subProgram));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DestroySubProgram(subProgram);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (!m_Threaded || IsRenderThread() || WorkerFailed())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->DestroyGpuProgram(program);
        return;
    }
    MarkNonReplayable();
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdDestroyGpuProgram), static_cast<const void*>(program));
}

void GfxDeviceClient::AddSetPassCall()
{
    ++m_FrameStats.setPassCalls;
    if (ToStreamThreaded())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdAddSetPassCall);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->AddSetPassCall();
}

void GfxDeviceClient::IssuePluginEvent(int eventID)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdIssuePluginEvent), std::int32_t(eventID));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->IssuePluginEvent(eventID);
}

int GfxDeviceClient::GetDefaultRTFormat() const
{
    return DirectDevice() != nullptr ? DirectDevice()->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

int GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return DirectDevice() != nullptr ? DirectDevice()->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

bool GfxDeviceClient::AlwaysTrueQuery()
{
    return DirectDevice() != nullptr ? DirectDevice()->AlwaysTrueQuery() : true;
}

void GfxDeviceClient::RenderThreadHook(int argument)
{
    if (GfxDevice* real = GetRealGfxDeviceTwin(); real != nullptr && real != this)
        real->RenderThreadHook(argument);
}

// --- creation ----------------------------------------------------------------------------------

GfxDevice* CreateGfxDeviceClient(int renderer, std::uint32_t flags, GfxRealDeviceFactory factory)
{
    if ((flags & kGfxCreateDirect) != 0)
        return factory(renderer, flags & kGfxClientFactoryFlag);
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    LogPrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreadedClient);
    auto* client = MOXEL_NEW(GfxDeviceClient, kMemGfxDevice, flags);
    if (client == nullptr || !client->CreateWorkerAndDevice(factory, renderer))
    {
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        if (client != nullptr)
            MOXEL_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    return client;
}
