#pragma once
// The asynchronous texture upload: a texture whose pixels stay in a resource file describes, on
// the loading thread, what to read and how to shape it in one command; the upload manager reads
// the file and fills the device texture in its time slices, then recycles the command, which
// moves its generation on. Textures remember the (command, generation) pair they queued and later
// ask whether the command finished or wait for it. The manager is installed at start-up by the
// subsystem that runs the uploads; without one nothing is queued and streamed textures report
// that their data is missing. The manager's pool and queue are safe on any thread.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;

// One image shape the manager produces from the file's pixels.
struct AsyncUploadTarget
{
    int width = 0;
    int height = 0;
    std::uint64_t byteSize = 0;
    int imageCount = 0;
    int format = 0;
    int mipCount = 0;
};

// Flag bits of AsyncUploadRequest::flags.
enum : std::uint8_t
{
    kAsyncUploadColorSpaceMask = 0x3,
    kAsyncUploadNeedsPadding = 0x4,
    kAsyncUploadSecondTexture = 0x8,
    kAsyncUploadHasMipMaps = 0x10,
};

// The settings word packs the sampling state: mip count (bits 0-7), aniso (8-13), dimension
// (14-17), lightmap format (18-21), filter mode (22-24), wrap U, V, W (25-26, 27-28, 29-30).
struct AsyncUploadRequest
{
    TextureID textureID = 0;
    core::string name{kMemString};
    AsyncUploadTarget sourceTarget;
    AsyncUploadTarget resampleTarget;
    void* readBuffers[2] = {nullptr, nullptr};
    std::uint64_t readSize = 0;
    std::uint64_t imageSize = 0;
    int imageCount = 1;
    int cubemapCount = 0;
    int sliceCount = 0;
    int dataWidth = 0;
    int dataHeight = 0;
    std::uint32_t uploadFlags = 0;
    float mipBias = 0.0f;
    std::uint32_t settings = 0;
    std::uint8_t flags = 0;
    int mipValue = 0;
    Texture* texture = nullptr;
    std::uint8_t status = 0;
    // What the texture class fills in: where the pixels lie and what they are.
    core::string sourcePath{kMemString};
    std::uint64_t sourceOffset = 0;
    std::uint64_t byteCount = 0;
    int sourceFormat = 0;
    int firstLevelWidth = 0;
    int firstLevelHeight = 0;
    int mipCount = 0;
    std::uint8_t mipCountByte = 0;
    TextureID secondTextureID = 0;
    int mipSkip = 0;
};

class AsyncUploadManager
{
public:
    virtual ~AsyncUploadManager() = default;
    // A recycled command or a new one; null when none can be had.
    virtual AsyncUploadRequest* AcquireCommand() = 0;
    // Queues a filled command; answers the generation it has now.
    virtual std::uint32_t QueueCommand(AsyncUploadRequest* command) = 0;
    // True once the command finished (its generation moved on).
    virtual bool IsCommandComplete(const AsyncUploadRequest* command, std::uint32_t generation) const = 0;
    // Waits until that upload is done, with the given upload buffer size in megabytes.
    virtual void WaitForCommand(AsyncUploadRequest* command, std::uint32_t generation, int bufferSize) = 0;
};

// Null uninstalls; the caller keeps ownership.
void SetAsyncUploadManager(AsyncUploadManager* manager);
AsyncUploadManager* GetAsyncUploadManager();
// The active quality level's upload buffer size in megabytes (the player sets it with the level).
void SetAsyncUploadBufferSize(int megabytes);
int GetAsyncUploadBufferSize();
