#pragma once
// The asynchronous texture upload. A texture whose pixels stay in a resource file describes, on
// the loading thread, what to read and how to shape it in one request and queues it; the manager
// reads the bytes through the asynchronous read manager into a staging ring, decrunches crunched
// data or builds the padded and scaled images on job threads, and fills the device textures a few
// at a time inside a time budget, on the thread that owns the device (the player loop's upload
// step and waits for one texture drive it through GfxDevice::AsyncResourceUpload). Requests leave
// in the order they were read, and the ring is released in that order. A finished request moves
// its completion counter on, so the (request, counter) pair a texture keeps tells it whether its
// pixels reached the device. The ring exists only while work exists and grows between batches to
// the largest request. Producers may queue from any thread; one consumer runs the upload steps.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/Mutex.h"

class AtomicQueue;
class AtomicStack;
class GfxDevice;
class Object;
class Texture;

// Bits of AsyncUploadRequest::flags.
enum : std::uint8_t
{
    kAsyncUploadColorSpaceMask = 0x3,
    kAsyncUploadDerivedImages = 0x4,
    kAsyncUploadSecondaryTexture = 0x8,
    kAsyncUploadHasMipMaps = 0x10,
};

// An image the upload derives from the read pixels: images of imageSize bytes each (level 0 and
// its chain) at data, inside the request's ring block.
struct AsyncUploadImageDesc
{
    std::uint8_t* data = nullptr;
    std::uint64_t imageSize = 0;
    int width = 0;
    int height = 0;
    int imageCount = 0;
    int format = 0;
    int mipCount = 0;

    void Reset() { *this = AsyncUploadImageDesc(); }
};

// The sampler word packs the sampling state: mip count (bits 0-7), anisotropy (8-13), dimension
// (14-17), usage mode (18-21), filter mode (22-24), wrap U, V, W (25-26, 27-28, 29-30).
std::uint32_t PackAsyncUploadSamplerWord(int mipCount, int aniso, int dimension, int usage, int filter, int wrapU,
                                         int wrapV, int wrapW);
inline int SamplerWordField(std::uint32_t word, int shift, int width)
{
    return static_cast<int>((word >> shift) & ((1u << width) - 1u));
}

struct AsyncUploadRequest
{
    // The link while the record waits in the manager's pool.
    AtomicNode node;
    TextureID textureID = 0;
    // The device texture of padded data, used with kAsyncUploadSecondaryTexture.
    TextureID secondaryTextureID = 0;
    // Bytes of one image as read (after decrunching: the decrunched size), of one cube face after
    // decrunching a cube, and of one array element.
    std::uint64_t imageDataSize = 0;
    std::uint64_t faceDataSize = 0;
    std::uint64_t sliceDataSize = 0;
    int imageCount = 1;
    int cubeCount = 0;
    int width = 0;
    int height = 0;
    // The depth of a volume or the element count of an array.
    int depth = 0;
    int dataWidth = 0;
    int dataHeight = 0;
    std::uint32_t uploadFlags = 0;
    float mipBias = 0.0f;
    int format = 0;
    std::uint32_t samplerWord = 0;
    std::uint8_t flags = 0;
    std::uint8_t* readData = nullptr;
    // Decrunched pixels (label TempJobAlloc), freed after the upload.
    std::uint8_t* decrunchedData = nullptr;
    AsyncUploadImageDesc paddedImage;
    AsyncUploadImageDesc scaledImage;
    Texture* texture = nullptr;
    std::uint64_t streamOffset = 0;
    // Starts at 1 and moves on when the request finishes; never 0 while handed out.
    std::atomic<std::int32_t> completionCounter{1};
    std::uint64_t ringAllocationSize = 0;
    int fillArgument = 0;
    JobFence decrunchFence;
    core::string streamPath{kMemString};
    core::string name{kMemString};
    // 0 no job yet, 1 derived-image job scheduled, 2 decrunch job scheduled.
    std::uint8_t decrunchState = 0;
    // The read or the decrunch failed: the request finishes without reaching the device.
    bool readFailed = false;
    bool decrunchFailed = false;

    // Every field back to its default except the counter, which a texture may still be reading.
    void ResetForReuse();

    int GetMipCount() const { return SamplerWordField(samplerWord, 0, 8); }
    int GetDimension() const { return SamplerWordField(samplerWord, 14, 4); }
    int GetUsageMode() const { return SamplerWordField(samplerWord, 18, 4); }
    int GetColorSpace() const { return flags & kAsyncUploadColorSpaceMask; }
};

// The reads and file handles the manager works through: the process's asynchronous read manager,
// or a test's stand-in.
class AsyncUploadFileReader
{
public:
    virtual ~AsyncUploadFileReader() = default;
    virtual void Request(AsyncReadCommand& command) = 0;
    virtual void Wait(AsyncReadCommand& command) = 0;
    virtual void CloseFile(const core::string& path) = 0;
    virtual void CloseAllFiles() = 0;
};
// The reader over the process's asynchronous read manager.
AsyncUploadFileReader& GetAsyncReadManagerFileReader();

// Seconds of a monotonic clock; the manager measures its time slices with it.
using AsyncUploadClock = double (*)(void* userData);

// The staging memory: a power-of-two block handed out front to back and released in the same
// order, wrapping to the start when a block does not fit at the end.
class AsyncUploadRingBuffer
{
public:
    // Null data (with an error) when the memory cannot be had.
    explicit AsyncUploadRingBuffer(std::uint64_t capacity);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    bool IsValid() const { return m_Data != nullptr; }
    std::uint64_t GetCapacity() const { return m_Capacity; }
    // A block of size bytes, or null when there is no room for it now.
    std::uint8_t* Allocate(std::uint64_t size);
    // Gives back the oldest size bytes handed out.
    void Release(std::uint64_t size);
    std::uint64_t GetReadPosition() const { return m_ReadPos.load(std::memory_order_relaxed); }
    std::uint64_t GetWritePosition() const { return m_WritePos.load(std::memory_order_relaxed); }
    bool HasWrapped() const { return m_WrapCount.load(std::memory_order_relaxed) != 0; }

private:
    std::uint8_t* m_Data = nullptr;
    std::uint64_t m_Capacity = 0;
    std::atomic<std::uint64_t> m_ReadPos{0};
    std::atomic<std::uint64_t> m_WritePos{0};
    // 1 while the writer has wrapped past the end and the reader has not.
    std::atomic<std::int32_t> m_WrapCount{0};
    // Where the writer stopped before wrapping.
    std::atomic<std::uint64_t> m_WrapEnd{0};
};

class AsyncUploadManager
{
public:
    static constexpr int kSlotCount = 32;
    // A request whose block would exceed this fails instead of growing the ring without bound.
    static constexpr std::uint64_t kMaxRequestBytes = std::uint64_t(1) << 30;

    // The reader and clock default to the process's read manager and a monotonic clock.
    explicit AsyncUploadManager(AsyncUploadFileReader* reader = nullptr, AsyncUploadClock clock = nullptr,
                                void* clockData = nullptr);
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // A pooled record (or a new one) reset to its defaults. Any thread.
    AsyncUploadRequest* AcquireRequest();
    // Queues a filled request and answers it with its counter now. Any thread.
    AsyncUploadFence QueueRequest(AsyncUploadRequest* request);
    static bool IsRequestDone(const AsyncUploadFence& fence);
    // The fence a texture keeps, or an empty one for other objects.
    static AsyncUploadFence GetTextureUploadFence(const Object* object);
    // Blocks on the oldest read in flight, when requests are queued.
    void WaitForOldestRead();
    void ReleaseRequest(AsyncUploadRequest* request);

    // One upload step on the device's thread: takes the finished reads, uploads within the time
    // slice (stopping after stopTextureID), resizes or frees the ring and issues the next reads.
    void AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID stopTextureID);
    // Steps of 2 ms until the request is done.
    void SyncAsyncResourceUpload(GfxDevice& device, TextureID textureID, const AsyncUploadFence& fence,
                                 int bufferSizeMB);

    // Closes the reader's cached handle of path, unless a read of it is still in flight.
    void CloseFile(const core::string& path);
    void CloseAllFiles();

    // For inspection.
    std::uint64_t GetBufferSize() const { return m_BufferSize; }
    const AsyncUploadRingBuffer* GetRing() const { return m_Ring; }
    int GetQueuedRequestCount() const { return m_QueuedRequests.load(std::memory_order_relaxed); }

private:
    AtomicNode* AcquireNode(AtomicStack& pool);
    // Bytes of the request's ring block: its images, a pixel of slack, the derived images.
    static std::uint64_t GetRingBlockSize(const AsyncUploadRequest& request);
    enum IssueResult
    {
        kIssueRead,
        kIssueNoRoom,
        kIssueRefused,
    };
    void IssuePendingReads();
    IssueResult IssueRead(AtomicNode* node, AsyncReadCommand& slot);
    // Finishes the request of node as a failed read, in its turn after those read before it.
    void FailWithoutRead(AtomicNode* node);
    void ProcessCompletedReads();
    void FreeSlot(AsyncReadCommand& slot);
    // Ready for the device: onto the upload queue.
    void EnqueueUpload(AsyncUploadRequest* request);
    void FinishRequest(AsyncUploadRequest& request);
    void UpdateBufferSize(int bufferSizeMB);
    // Finishes the queued requests without upload when the ring cannot be had.
    void FailPendingRequests();
    double Now() const;

    AsyncUploadFileReader* m_Reader;
    AsyncUploadClock m_Clock;
    void* m_ClockData;
    // Reads started and requests finished since the manager was last idle.
    std::int32_t m_IssuedReads = 0;
    std::int32_t m_CompletedUploads = 0;
    std::atomic<std::int32_t> m_QueuedRequests{0};
    std::uint64_t m_BufferSize = 0;
    std::uint64_t m_WantedBufferSize = 0;
    int m_CompletionCursor = 0;
    int m_IssueCursor = 0;
    AtomicQueue* m_PendingQueue = nullptr;
    AtomicQueue* m_UploadQueue = nullptr;
    // A dequeued pending node that could not be issued yet.
    AtomicNode* m_DeferredNode = nullptr;
    Mutex m_SlotMutex;
    AsyncReadCommand m_Slots[kSlotCount];
    AsyncUploadRingBuffer* m_Ring = nullptr;
    AtomicStack* m_FreeQueueNodes = nullptr;
    AtomicStack* m_FreeUploadNodes = nullptr;
    AtomicStack* m_FreeRequests = nullptr;
};

// The process's manager (made by the run-time start-up), or one a test installs; installing one
// also gives the devices and the loading code their way to it, null uninstalls.
AsyncUploadManager* GetAsyncUploadManager();
void SetAsyncUploadManager(AsyncUploadManager* manager);
// The active quality level's upload buffer size in megabytes and time slice in milliseconds (the
// player sets them with the level).
void SetAsyncUploadBufferSize(int megabytes);
int GetAsyncUploadBufferSize();
void SetAsyncUploadTimeSlice(int milliseconds);
int GetAsyncUploadTimeSlice();

// One upload step on the current device with the active level's slice and buffer: the preload
// manager's integration steps run it.
void RunAsyncUploadTimeSlice();

