// GfxDeviceVK with native graphics jobs: the pool of worker devices, the batch signals, and
// ExecuteAsync, which closes the main recording inside the open render pass, lets each job record
// a secondary buffer of its own on a worker device on a job thread, hands the executor a wait for
// the batch and the recordings in serial order, and goes on recording in the same pass.

#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"

#include "Platform/Linux/Services/ProcessorCount.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/vulkan/VKJobSignal.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One job of a batch, owned by the job until it has run.
struct VKRenderJob
{
    GfxAsyncCommandFunc function = nullptr;
    GfxAsyncCommand* command = nullptr;
    void* userData = nullptr;
    GfxDeviceVK* main = nullptr;
    VKJobSignal* signal = nullptr;
    VKRenderJobContext context;
};

// Runs on a job thread: the job records through a worker device that is the thread's device for
// the job's duration.
void RunGraphicsJob(void* data)
{
    VKRenderJob* job = static_cast<VKRenderJob*>(data);
    GfxDevice* previous = GetCurrentThreadGfxDeviceOrNull();
    GfxDeviceVKBase* worker = job->main->TakeWorkerDevice();
    if (worker != nullptr)
    {
        SetCurrentThreadGfxDevice(worker);
        worker->BeginRenderJob(job->context);
        worker->BeginFrame();
        job->command->device = worker;
        job->function(job->command, job->userData);
        job->command->Complete();
        worker->EndFrame();
        worker->EndRenderJob();
        SetCurrentThreadGfxDevice(previous);
        job->main->ReturnWorkerDevice(worker);
    }
    else
    {
        // Not expected (there is a worker per job thread and one more): the job's recording stays
        // empty rather than the job waiting.
        ErrorString("vulkan: no worker device left for a render job");
    }
    SignalJobDone(*job->signal);
    MOXEL_DELETE(job, kMemTempJobAlloc);
}
} // namespace

void GfxDeviceVK::CreateWorkerDevices()
{
    const int count = GetProcessorCount() + 1;
    m_Workers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceVKBase* worker = MOXEL_NEW(GfxDeviceVKBase, kMemGfxDevice, kMemGfxDevice, m_Context);
        worker->ShareResourcesOf(*this);
        m_Workers.push_back(worker);
        ReturnWorkerDevice(worker);
    }
}

void GfxDeviceVK::DestroyWorkerDevices()
{
    for (AtomicStack* stack : {&m_WorkerPool, &m_FreeWorkerNodes})
    {
        AtomicNode* node = stack->PopAll();
        while (node != nullptr)
        {
            AtomicNode* next = node->Next();
            MOXEL_DELETE(node, kMemGfxDevice);
            node = next;
        }
    }
    for (GfxDeviceVKBase* worker : m_Workers)
        MOXEL_DELETE(worker, kMemGfxDevice);
    m_Workers.clear();
}

GfxDeviceVKBase* GfxDeviceVK::TakeWorkerDevice()
{
    AtomicNode* node = m_WorkerPool.Pop();
    if (node == nullptr)
        return nullptr;
    GfxDeviceVKBase* worker = static_cast<GfxDeviceVKBase*>(node->GetData(0));
    node->SetData(0, nullptr);
    m_FreeWorkerNodes.Push(node);
    return worker;
}

void GfxDeviceVK::ReturnWorkerDevice(GfxDeviceVKBase* worker)
{
    if (worker == nullptr)
        return;
    AtomicNode* node = m_FreeWorkerNodes.Pop();
    if (node == nullptr)
        node = MOXEL_NEW(AtomicNode, kMemGfxDevice);
    node->SetData(0, worker);
    m_WorkerPool.Push(node);
}

VKJobSignal* GfxDeviceVK::TakeJobSignal(int count)
{
    VKJobSignal* signal = nullptr;
    if (!m_JobSignalPool.empty())
    {
        signal = m_JobSignalPool.back();
        m_JobSignalPool.pop_back();
    }
    else
    {
        signal = CreateJobSignal();
    }
    ResetJobSignal(*signal, count);
    return signal;
}

void GfxDeviceVK::ExecuteAsync(int count, GfxAsyncCommandFunc jobFunc, GfxAsyncCommand** jobData,
                               void* userData, const JobFence& dependsOn)
{
    // A batch without jobs would leave the executor waiting for a signal nobody posts.
    if (!m_GraphicsJobs || count <= 0 || m_Workers.empty() || !m_ExecutorReady)
    {
        GfxDeviceVKBase::ExecuteAsync(count, jobFunc, jobData, userData, dependsOn);
        return;
    }
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kNoLimit);

    // Close the main recording inside the bound targets' pass (beginning it when it is pending), so
    // that the jobs' buffers continue it.
    PrepareCommandBuffer();
    PrepareDrawRecording();
    if (m_CurrentRecorder == nullptr)
    {
        GfxDeviceVKBase::ExecuteAsync(count, jobFunc, jobData, userData, dependsOn);
        return;
    }
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    if (m_CurrentRecorder->GetMode() == kCommandBufferInsideRenderPass &&
        m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE && m_DeviceState->IsInRenderPass())
    {
        renderPass = m_CurrentRecorder->GetRenderPass();
        framebuffer = m_CurrentRecorder->GetFramebuffer();
    }
    m_CurrentRecorder->End();
    dynamic_array<VKCommandBuffer*> recorders(kMemTempAlloc);
    recorders.reserve(static_cast<std::size_t>(count) + 1);
    recorders.push_back(m_CurrentRecorder);
    m_CurrentRecorder = nullptr;

    VKRenderJobContext shared;
    shared.frameNumber = m_FrameNumber;
    shared.imageIndex = m_CurrentImageIndex;
    shared.renderPass = renderPass;
    shared.framebuffer = framebuffer;
    shared.targets = m_DeviceState->GetSetup();
    shared.viewport = GetViewport();
    shared.scissor = GetScissorRect();
    shared.scissorEnabled = IsScissorEnabled();
    SaveStateBlock(shared.stateBlock);

    VKJobSignal* signal = TakeJobSignal(count);
    for (int i = 0; i < count; ++i)
    {
        VKRenderJob* job = MOXEL_NEW(VKRenderJob, kMemTempJobAlloc);
        job->function = jobFunc;
        job->command = jobData[i];
        job->userData = userData;
        job->main = this;
        job->signal = signal;
        job->context = shared;
        job->context.recorder = AcquireCommandBuffer();
        recorders.push_back(job->context.recorder);
        AddExecuteAsyncFence(&RunGraphicsJob, job, dependsOn, dispatcher);
    }
    dispatcher.KickJobs();

    // The submission thread replays the recordings only once every job has signalled.
    m_TaskExecutor.WaitForSemaphore(signal->semaphore);
    m_TaskExecutor.ExecuteCommandBuffers(recorders.data(), static_cast<std::uint32_t>(recorders.size()));
    m_JobSignalsInFlight.push_back({m_FrameNumber, signal});
    {
        Mutex::AutoLock lock(m_RecorderPoolMutex);
        for (VKCommandBuffer* recorder : recorders)
            m_DeviceRecordersInFlight.push_back({recorder->GetFrameNumber(), recorder});
    }

    // Go on in the same pass on a fresh recorder; the next draw binds everything again.
    m_CurrentRecorder = AcquireCommandBuffer();
    if (renderPass != VK_NULL_HANDLE)
        m_CurrentRecorder->Begin(kCommandBufferInsideRenderPass, renderPass, framebuffer);
    ForgetAppliedDrawState();
}
