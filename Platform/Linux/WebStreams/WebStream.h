#pragma once
// WebStream: a downloaded asset bundle streamed into its loader while the transfer runs. The
// download recognises a bundle archive in its first bytes, makes a web stream and feeds it the
// received bytes chunk by chunk on its download thread; the stream hands them to an asset-bundle
// stream loader that converts (and, when asked, caches) the bundle as it arrives. Every live stream
// sits in one process-wide list; once per frame the player loop's web-stream step lets go of the
// streams that have finished, and only then does a stream count as done to the download and its
// script. The bundle itself is built on the main thread when it is first asked for.
//
// Contract: a stream is reference counted; the list holds one reference and the download takes
// one right after creating it (Retain), which it drops with Release. The download feeds its
// chunks in order from one thread and ends every stream with a last chunk, also when the transfer
// stops or fails (an empty last chunk then makes the loader refuse the cut-off archive, so the
// stream fails). The bundle is asked for on the main thread once the stream is done. Streams are
// made only between InitializeWebStreams and CleanupWebStreams, which run with the runtime's
// initialisers. Reference counts and the list are guarded by one process-wide recursive lock.

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Hash128.h"

class AssetBundleStreamLoader;

// The links of the web-stream list: a circular list through a head node of this type.
struct WebStreamListNode
{
    WebStreamListNode* previous = nullptr;
    WebStreamListNode* next = nullptr;
};

class WebStream : private WebStreamListNode
{
public:
    // A stream of the bundle at url, listed with one reference (the list's). With cache, the
    // bundle is written into the asset-bundle cache under the folder of cacheName (or, when it is
    // empty, the URL's last component) and hash. expectedCRC 0 checks no CRC. Download thread.
    WebStream(const char* url, const core::string& cacheName, const Hash128& hash, std::uint32_t expectedCRC,
              bool cache);
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    // Any thread.
    void Retain();
    // Drops one reference; the last one takes the stream out of the list and destroys it with its
    // loader. Any thread.
    void Release();

    // The next chunk of the download; isLast marks the final one. Download thread.
    void Feed(const void* data, int size, bool isLast);
    // The download's priority, handed to the loader's conversion.
    void SetPriority(int priority);
    // The bundle's size as its archive header states it; 0 while it is not known. Download thread,
    // while feeding.
    std::uint64_t GetExpectedSize() const;

    // True once the stream failed, or once it is done and the list let go of it.
    bool IsDone() const;
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    // The bundle went into the asset-bundle cache.
    bool IsCached() const { return m_Cached.load(std::memory_order_acquire); }
    // Blocks until the last chunk is fed, then lets go of the list's reference at once. Any thread
    // but the download's.
    void WaitUntilDone();
    // Builds the bundle on the first call and returns its instance ID; 0 when the stream failed or
    // is not done, or no bundle came of it. Later calls return the first answer. Main thread.
    InstanceID GetAssetBundleInstanceID();

    int GetReferenceCount() const;
    bool IsListed() const;

private:
    friend struct WebStreamList;

    ~WebStream();
    // Lets go of the list's reference when the stream is still listed.
    void GiveUpListReference();
    // Drops one reference with the lock held; true when the stream is to be destroyed (it has
    // been taken out of the list then).
    bool DropReferenceLocked();

    std::int32_t m_ReferenceCount;
    std::atomic<bool> m_Released;
    std::atomic<bool> m_Done;
    std::atomic<bool> m_Failed;
    std::atomic<bool> m_Cached;
    AssetBundleStreamLoader* m_Loader;
    InstanceID m_AssetBundle;
};

// The runtime initialiser and clean-up of the web-stream list (order 0). The clean-up lets go of
// the list's reference of every listed stream; streams still held by a download survive it
// unlisted and are destroyed by their last Release.
void InitializeWebStreams(void* userData = nullptr);
void CleanupWebStreams(void* userData = nullptr);
// The player loop's web-stream step: lets go of the list's reference of every stream whose last
// chunk has been fed. Main thread.
void UpdateWebStreamList();
// Streams currently listed.
int GetListedWebStreamCount();
