#include "Runtime/Graphics/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/PreloadModuleHooks.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/AsyncUploadJobs.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kPooledElements = 32;

class ReadManagerFileReader final : public AsyncUploadFileReader
{
public:
    void Request(AsyncReadCommand& command) override { ::Request(command); }
    void Wait(AsyncReadCommand& command) override { WaitForCompletion(command); }
    void CloseFile(const core::string& path) override { CloseCachedFile(path); }
    void CloseAllFiles() override { CloseAllCachedFiles(); }
};

double SteadyClockSeconds(void*)
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One pixel past the images, so that readers of a last pixel's neighbours stay inside the block.
std::uint64_t SlackBytes(int format)
{
    const TextureFormat f = static_cast<TextureFormat>(format);
    return IsCompressedTextureFormat(f) ? 0 : static_cast<std::uint64_t>(TextureFormatBytesPerPixel(f));
}

// a x b + c, or UINT64_MAX when it does not fit.
std::uint64_t MultiplyAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    if (b != 0 && a > (UINT64_MAX - c) / b)
        return UINT64_MAX;
    return a * b + c;
}

std::uint64_t RoundUpToPowerOfTwo(std::uint64_t value)
{
    std::uint64_t capacity = 1;
    while (capacity < value)
        capacity <<= 1;
    return capacity;
}

AsyncUploadManager* s_Manager = nullptr;
std::atomic<int> s_AsyncUploadBufferSize{4};
std::atomic<int> s_AsyncUploadTimeSlice{2};

void RunAsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID stopTextureID)
{
    if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->AsyncResourceUpload(device, timeSliceMs, bufferSizeMB, stopTextureID);
}

void RunSyncAsyncResourceUpload(GfxDevice& device, TextureID texture, AsyncUploadRequest* request,
                                std::int32_t counter, int bufferSizeMB)
{
    if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->SyncAsyncResourceUpload(device, texture, AsyncUploadFence{request, counter}, bufferSizeMB);
}

// The loading code integrates a texture only once its queued upload is done.
bool FindPendingTextureUpload(Object& object, const void*& fence, std::int32_t& fenceValue)
{
    const AsyncUploadFence upload = AsyncUploadManager::GetTextureUploadFence(&object);
    if (AsyncUploadManager::IsRequestDone(upload))
        return false;
    fence = upload.request;
    fenceValue = upload.counter;
    return true;
}

bool IsTextureUploadFinished(const void* fence, std::int32_t fenceValue)
{
    return AsyncUploadManager::IsRequestDone(
        AsyncUploadFence{static_cast<AsyncUploadRequest*>(const_cast<void*>(fence)), fenceValue});
}

const AsyncUploadHooks kPreloadUploadHooks = {&FindPendingTextureUpload, &IsTextureUploadFinished,
                                              &RunAsyncUploadTimeSlice};

// The process's manager lives from the run-time start-up to its clean-up; the devices and the
// loading code reach it through the functions installed with it.
AsyncUploadManager* s_ProcessManager = nullptr;

void CreateProcessAsyncUploadManager(void*)
{
    s_ProcessManager = MOXEL_NEW(AsyncUploadManager, kMemDefault);
    SetAsyncUploadManager(s_ProcessManager);
}

void DestroyProcessAsyncUploadManager(void*)
{
    if (GetAsyncUploadManager() == s_ProcessManager)
        SetAsyncUploadManager(nullptr);
    MOXEL_DELETE(s_ProcessManager, kMemDefault);
    s_ProcessManager = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_AsyncUploadManagerLifetime(&CreateProcessAsyncUploadManager,
                                                                  &DestroyProcessAsyncUploadManager, 0);
} // namespace

AsyncUploadFileReader& GetAsyncReadManagerFileReader()
{
    static ReadManagerFileReader reader;
    return reader;
}

std::uint32_t PackAsyncUploadSamplerWord(int mipCount, int aniso, int dimension, int usage, int filter, int wrapU,
                                         int wrapV, int wrapW)
{
    auto bits = [](int value, int width, int shift) {
        return (static_cast<std::uint32_t>(value) & ((1u << width) - 1u)) << shift;
    };
    return bits(std::min(mipCount, 255), 8, 0) | bits(aniso, 6, 8) | bits(dimension, 4, 14) | bits(usage, 4, 18) |
           bits(filter, 3, 22) | bits(wrapU, 2, 25) | bits(wrapV, 2, 27) | bits(wrapW, 2, 29);
}

void AsyncUploadRequest::ResetForReuse()
{
    textureID = secondaryTextureID = 0;
    imageDataSize = faceDataSize = sliceDataSize = 0;
    imageCount = 1;
    cubeCount = width = height = depth = dataWidth = dataHeight = 0;
    uploadFlags = 0;
    mipBias = 0.0f;
    format = 0;
    samplerWord = 0;
    flags = 0;
    readData = decrunchedData = nullptr;
    paddedImage.Reset();
    scaledImage.Reset();
    texture = nullptr;
    streamOffset = 0;
    if (completionCounter.load(std::memory_order_relaxed) == 0)
        completionCounter.store(1, std::memory_order_release);
    ringAllocationSize = 0;
    fillArgument = 0;
    decrunchFence = JobFence();
    streamPath.clear();
    name.clear();
    decrunchState = 0;
    readFailed = decrunchFailed = false;
}

AsyncUploadManager* GetAsyncUploadManager()
{
    return s_Manager;
}

void SetAsyncUploadManager(AsyncUploadManager* manager)
{
    s_Manager = manager;
    if (manager != nullptr)
    {
        SetAsyncResourceUploadFunctions(&RunAsyncResourceUpload, &RunSyncAsyncResourceUpload);
        SetAsyncUploadHooks(&kPreloadUploadHooks);
    }
    else
    {
        SetAsyncUploadHooks(nullptr);
        SetAsyncResourceUploadFunctions(nullptr, nullptr);
    }
}

void SetAsyncUploadBufferSize(int megabytes)
{
    s_AsyncUploadBufferSize.store(megabytes, std::memory_order_relaxed);
}

int GetAsyncUploadBufferSize()
{
    return s_AsyncUploadBufferSize.load(std::memory_order_relaxed);
}

void SetAsyncUploadTimeSlice(int milliseconds)
{
    s_AsyncUploadTimeSlice.store(milliseconds, std::memory_order_relaxed);
}

int GetAsyncUploadTimeSlice()
{
    return s_AsyncUploadTimeSlice.load(std::memory_order_relaxed);
}

void RunAsyncUploadTimeSlice()
{
    if (GfxDevice* device = GetCurrentGfxDevice())
        device->AsyncResourceUpload(GetAsyncUploadTimeSlice(), GetAsyncUploadBufferSize(), 0);
}

AsyncUploadManager::AsyncUploadManager(AsyncUploadFileReader* reader, AsyncUploadClock clock, void* clockData)
    : m_Reader(reader != nullptr ? reader : &GetAsyncReadManagerFileReader()),
      m_Clock(clock != nullptr ? clock : &SteadyClockSeconds), m_ClockData(clockData)
{
    m_FreeQueueNodes = CreateAtomicStack();
    m_FreeUploadNodes = CreateAtomicStack();
    m_FreeRequests = CreateAtomicStack();
    for (int i = 0; i < kPooledElements; ++i)
    {
        m_FreeQueueNodes->Push(MOXEL_NEW(AtomicNode, kMemGfxDevice));
        m_FreeUploadNodes->Push(MOXEL_NEW(AtomicNode, kMemGfxDevice));
        ReleaseRequest(MOXEL_NEW(AsyncUploadRequest, kMemGfxDevice));
    }
    m_PendingQueue = CreateAtomicQueue(kMemThread);
    m_UploadQueue = CreateAtomicQueue(kMemThread);
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads still in flight write into the ring: they end first. Requests never finished go back
    // to the pool, which frees them with the others.
    for (AsyncReadCommand& slot : m_Slots)
    {
        if (slot.status.load(std::memory_order_acquire) == kAsyncReadInProgress)
            m_Reader->Wait(slot);
        if (slot.userData != nullptr)
            ReleaseRequest(static_cast<AsyncUploadRequest*>(slot.userData));
    }
    auto drainQueue = [this](AtomicQueue* queue, AtomicStack* pool) {
        while (AtomicNode* node = queue->Dequeue())
        {
            auto* request = static_cast<AsyncUploadRequest*>(node->GetData(0));
            if (request->decrunchFence.group != nullptr)
                SyncJobFence(request->decrunchFence);
            if (request->decrunchedData != nullptr)
                FreeWithLabel(request->decrunchedData, kMemTempJobAlloc);
            ReleaseRequest(request);
            pool->Push(node);
        }
    };
    drainQueue(m_PendingQueue, m_FreeQueueNodes);
    drainQueue(m_UploadQueue, m_FreeUploadNodes);
    if (m_DeferredNode != nullptr)
    {
        ReleaseRequest(static_cast<AsyncUploadRequest*>(m_DeferredNode->GetData(0)));
        m_FreeQueueNodes->Push(m_DeferredNode);
    }
    auto freeNodes = [](AtomicStack* pool) {
        while (AtomicNode* node = pool->Pop())
            MOXEL_DELETE(node, kMemGfxDevice);
        DestroyAtomicStack(pool);
    };
    freeNodes(m_FreeQueueNodes);
    freeNodes(m_FreeUploadNodes);
    while (AtomicNode* node = m_FreeRequests->Pop())
        MOXEL_DELETE(reinterpret_cast<AsyncUploadRequest*>(node), kMemGfxDevice);
    DestroyAtomicStack(m_FreeRequests);
    DestroyAtomicQueue(m_PendingQueue, kMemThread);
    DestroyAtomicQueue(m_UploadQueue, kMemThread);
    MOXEL_DELETE(m_Ring, kMemGfxDevice);
}

double AsyncUploadManager::Now() const
{
    return m_Clock(m_ClockData);
}

AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    AsyncUploadRequest* request = reinterpret_cast<AsyncUploadRequest*>(m_FreeRequests->Pop());
    if (request == nullptr)
        return MOXEL_NEW(AsyncUploadRequest, kMemGfxDevice);
    request->ResetForReuse();
    return request;
}

void AsyncUploadManager::ReleaseRequest(AsyncUploadRequest* request)
{
    static_assert(offsetof(AsyncUploadRequest, node) == 0, "the pool links requests by their node");
    m_FreeRequests->Push(reinterpret_cast<AtomicNode*>(request));
}

AtomicNode* AsyncUploadManager::AcquireNode(AtomicStack& pool)
{
    AtomicNode* node = pool.Pop();
    return node != nullptr ? node : MOXEL_NEW(AtomicNode, kMemGfxDevice);
}

AsyncUploadFence AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    AtomicNode* node = AcquireNode(*m_FreeQueueNodes);
    node->SetData(0, request);
    const AsyncUploadFence fence{request, request->completionCounter.load(std::memory_order_acquire)};
    m_PendingQueue->Enqueue(node);
    m_QueuedRequests.fetch_add(1, std::memory_order_acq_rel);
    return fence;
}

bool AsyncUploadManager::IsRequestDone(const AsyncUploadFence& fence)
{
    return fence.request == nullptr ||
           fence.request->completionCounter.load(std::memory_order_acquire) != fence.counter;
}

AsyncUploadFence AsyncUploadManager::GetTextureUploadFence(const Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom<Texture>())
        return AsyncUploadFence();
    return static_cast<const Texture*>(object)->GetAsyncUploadFence();
}

void AsyncUploadManager::WaitForOldestRead()
{
    if (m_QueuedRequests.load(std::memory_order_acquire) != 0)
        m_Reader->Wait(m_Slots[m_CompletionCursor]);
}

std::uint64_t AsyncUploadManager::GetRingBlockSize(const AsyncUploadRequest& request)
{
    const std::uint64_t count = static_cast<std::uint64_t>(std::max(0, request.imageCount));
    std::uint64_t size = MultiplyAdd(request.imageDataSize, count, SlackBytes(request.format));
    if ((request.flags & kAsyncUploadDerivedImages) != 0)
    {
        for (const AsyncUploadImageDesc* image : {&request.scaledImage, &request.paddedImage})
        {
            const std::uint64_t part = MultiplyAdd(image->imageSize, static_cast<std::uint64_t>(std::max(0, image->imageCount)),
                                                   SlackBytes(image->format));
            size = part == UINT64_MAX || size > UINT64_MAX - part ? UINT64_MAX : size + part;
        }
    }
    return size >= UINT64_MAX - 3 ? UINT64_MAX : (size + 3) & ~std::uint64_t(3);
}

AsyncUploadManager::IssueResult AsyncUploadManager::IssueRead(AtomicNode* node, AsyncReadCommand& slot)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(node->GetData(0));
    const std::uint64_t size = GetRingBlockSize(request);
    if (size > kMaxRequestBytes)
    {
        // Never read: it finishes as a failed read, in its turn.
        ErrorString(FormatString("Texture '%s' needs %llu bytes of upload memory, more than the %llu allowed",
                                 request.name.c_str(), static_cast<unsigned long long>(size),
                                 static_cast<unsigned long long>(kMaxRequestBytes))
                        .c_str());
        FailWithoutRead(node);
        return kIssueRefused;
    }
    if (m_BufferSize <= size)
        m_WantedBufferSize = std::max(m_WantedBufferSize, size);
    std::uint8_t* block = m_Ring->Allocate(size);
    if (block == nullptr)
        return kIssueNoRoom;

    Mutex::AutoLock lock(m_SlotMutex);
    request.ringAllocationSize = size;
    request.readData = block;
    const std::uint64_t count = static_cast<std::uint64_t>(request.imageCount);
    if ((request.flags & kAsyncUploadDerivedImages) != 0)
    {
        request.scaledImage.data = block + request.imageDataSize * count + SlackBytes(request.format);
        request.paddedImage.data = request.scaledImage.data +
                                   request.scaledImage.imageSize * static_cast<std::uint64_t>(request.scaledImage.imageCount) +
                                   SlackBytes(request.scaledImage.format);
    }
    slot.buffer = block;
    slot.size = request.imageDataSize * count;
    slot.offset = request.streamOffset;
    slot.fileName = request.streamPath;
    slot.userData = &request;
    slot.cancelled.store(0, std::memory_order_relaxed);
    m_Reader->Request(slot);
    ++m_IssuedReads;
    m_FreeQueueNodes->Push(node);
    return kIssueRead;
}

void AsyncUploadManager::FailWithoutRead(AtomicNode* node)
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->GetData(0));
    request->readFailed = true;
    ++m_IssuedReads;
    EnqueueUpload(request);
    m_FreeQueueNodes->Push(node);
}

void AsyncUploadManager::IssuePendingReads()
{
    for (;;)
    {
        AtomicNode* node = m_DeferredNode != nullptr ? m_DeferredNode : m_PendingQueue->Dequeue();
        if (node == nullptr)
            return;
        AsyncReadCommand& slot = m_Slots[m_IssueCursor];
        const IssueResult result = slot.status.load(std::memory_order_acquire) == kAsyncReadIdle
                                       ? IssueRead(node, slot)
                                       : kIssueNoRoom;
        if (result == kIssueNoRoom)
        {
            m_DeferredNode = node;
            return;
        }
        m_DeferredNode = nullptr;
        if (result == kIssueRead)
            m_IssueCursor = (m_IssueCursor + 1) % kSlotCount;
    }
}

void AsyncUploadManager::FreeSlot(AsyncReadCommand& slot)
{
    Mutex::AutoLock lock(m_SlotMutex);
    slot.status.store(kAsyncReadIdle, std::memory_order_release);
    slot.cancelled.store(0, std::memory_order_relaxed);
    slot.fileName.clear();
    slot.waiting = false;
    slot.buffer = nullptr;
    slot.size = 0;
    slot.userData = nullptr;
    m_CompletionCursor = (m_CompletionCursor + 1) % kSlotCount;
}

void AsyncUploadManager::EnqueueUpload(AsyncUploadRequest* request)
{
    AtomicNode* node = AcquireNode(*m_FreeUploadNodes);
    node->SetData(0, request);
    m_UploadQueue->Enqueue(node);
}

void AsyncUploadManager::ProcessCompletedReads()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        AsyncReadCommand& slot = m_Slots[m_CompletionCursor];
        const std::int32_t status = slot.status.load(std::memory_order_acquire);
        if (status == kAsyncReadInProgress || status == kAsyncReadIdle)
            return;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(slot.userData);
        if (request != nullptr && status == kAsyncReadCompleted)
        {
            const bool derived = (request->flags & kAsyncUploadDerivedImages) != 0;
            if (derived || IsCrunchedTextureFormat(static_cast<TextureFormat>(request->format)))
            {
                if (request->decrunchState == 0)
                {
                    request->decrunchState = derived ? 1 : 2;
                    JobFunc job = derived ? &BuildDerivedImagesJob : &DoDeCruncherJob;
                    if (GetJobWorkerThreadCount() > 0)
                        JobFence::ScheduleJob(request->decrunchFence, job, request);
                    else
                        job(request);
                }
                // Requests leave in read order: a later one waits behind an unfinished job.
                if (!IsJobFenceDone(request->decrunchFence))
                    return;
            }
            EnqueueUpload(request);
        }
        else if (request != nullptr)
        {
            // Released in its turn by the upload step, so that the blocks read before it, still
            // waiting for the device, keep their memory.
            request->readFailed = true;
            EnqueueUpload(request);
        }
        FreeSlot(slot);
    }
}

void AsyncUploadManager::FinishRequest(AsyncUploadRequest& request)
{
    if (request.decrunchedData != nullptr)
        FreeWithLabel(request.decrunchedData, kMemTempJobAlloc);
    request.decrunchedData = nullptr;
    ++m_CompletedUploads;
    if (m_Ring != nullptr && request.ringAllocationSize != 0)
        m_Ring->Release(request.ringAllocationSize);
    request.ringAllocationSize = 0;
    request.readData = nullptr;
    std::int32_t next = request.completionCounter.load(std::memory_order_relaxed) + 1;
    request.completionCounter.store(next == 0 ? 1 : next, std::memory_order_release);
    ReleaseRequest(&request);
}

void AsyncUploadManager::AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB,
                                             TextureID stopTextureID)
{
    const double budget = timeSliceMs / 1000.0;
    const double start = Now();
    ProcessCompletedReads();
    for (;;)
    {
        if (!(Now() - start < budget))
            break;
        AtomicNode* node = m_UploadQueue->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(node->GetData(0));
        m_FreeUploadNodes->Push(node);
        if (request.decrunchFence.group != nullptr)
            SyncJobFence(request.decrunchFence);
        const TextureID texture = request.textureID;
        if (request.readFailed)
            LogPrintf("async texture load: failed to load %s from %s\n", request.name.c_str(),
                      request.streamPath.c_str());
        else
        {
            if (request.decrunchFailed || !UploadAsyncRequestToDevice(device, request))
                ErrorString("AsyncResourceUpload failed.");
            if (!request.name.empty())
                device.SetTextureName(texture, request.name.c_str());
        }
        FinishRequest(request);
        if (texture == stopTextureID)
            break;
    }
    UpdateBufferSize(bufferSizeMB);
    if (m_Ring != nullptr)
        IssuePendingReads();
}

void AsyncUploadManager::SyncAsyncResourceUpload(GfxDevice& device, TextureID textureID,
                                                 const AsyncUploadFence& fence, int bufferSizeMB)
{
    while (!IsRequestDone(fence))
    {
        AsyncResourceUpload(device, 2, bufferSizeMB, textureID);
        WaitForOldestRead();
    }
}

void AsyncUploadManager::FailPendingRequests()
{
    for (;;)
    {
        AtomicNode* node = m_DeferredNode != nullptr ? m_DeferredNode : m_PendingQueue->Dequeue();
        m_DeferredNode = nullptr;
        if (node == nullptr)
            return;
        FailWithoutRead(node);
    }
}

void AsyncUploadManager::UpdateBufferSize(int bufferSizeMB)
{
    if (m_IssuedReads != m_CompletedUploads)
        return;
    std::int32_t expected = m_IssuedReads;
    if (m_QueuedRequests.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
    {
        MOXEL_DELETE(m_Ring, kMemGfxDevice);
        m_Ring = nullptr;
        m_BufferSize = m_WantedBufferSize = 0;
        m_IssuedReads = m_CompletedUploads = 0;
        return;
    }
    const std::uint64_t configured = static_cast<std::uint64_t>(std::max(0, bufferSizeMB)) << 20;
    m_WantedBufferSize = std::max(configured, m_WantedBufferSize);
    if (m_WantedBufferSize <= m_BufferSize)
        return;
    MOXEL_DELETE(m_Ring, kMemGfxDevice);
    m_Ring = nullptr;
    m_BufferSize = m_WantedBufferSize;
    AsyncUploadRingBuffer* ring = MOXEL_NEW(AsyncUploadRingBuffer, kMemGfxDevice, RoundUpToPowerOfTwo(m_BufferSize));
    if (ring->IsValid())
    {
        m_Ring = ring;
        return;
    }
    // No staging memory: what waits finishes without upload rather than waiting for ever.
    MOXEL_DELETE(ring, kMemGfxDevice);
    m_BufferSize = m_WantedBufferSize = 0;
    FailPendingRequests();
}

void AsyncUploadManager::CloseFile(const core::string& path)
{
    Mutex::AutoLock lock(m_SlotMutex);
    if (m_QueuedRequests.load(std::memory_order_acquire) > 0)
    {
        for (int i = 0; i < kSlotCount; ++i)
        {
            const AsyncReadCommand& slot = m_Slots[(m_CompletionCursor + i) % kSlotCount];
            if (slot.status.load(std::memory_order_acquire) == kAsyncReadIdle)
                break;
            if (slot.fileName == path)
            {
                ErrorString(FormatString("AsyncUploadManager: Failed to close file %s. Ensure all async operations "
                                         "are complete before unloading bundles.",
                                         path.c_str())
                                .c_str());
                return;
            }
        }
    }
    m_Reader->CloseFile(path);
}

void AsyncUploadManager::CloseAllFiles()
{
    if (m_QueuedRequests.load(std::memory_order_acquire) > 0)
    {
        ErrorString("AsyncUploadManager: Cannot close all files. Ensure all async operations are complete before "
                    "unloading bundles.");
        return;
    }
    m_Reader->CloseAllFiles();
}
