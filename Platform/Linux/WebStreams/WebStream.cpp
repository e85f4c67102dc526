#include "Platform/Linux/WebStreams/WebStream.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AssetBundleStreamLoader.h"
#include "Runtime/Assets/CacheFolders.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Word.h"

// The list of live streams, oldest first after its head, and the lock of the list and of every
// stream's reference count. The head exists between InitializeWebStreams and CleanupWebStreams.
struct WebStreamList
{
    static Mutex s_Lock;
    static WebStreamListNode* s_Head;

    static WebStream* StreamOf(WebStreamListNode* node) { return static_cast<WebStream*>(node); }
    static WebStreamListNode* NodeOf(WebStream* stream) { return stream; }
    static bool IsListed(const WebStreamListNode& node) { return node.next != nullptr; }
    static bool HasLastChunk(const WebStream& stream)
    {
        return stream.m_Done.load(std::memory_order_acquire);
    }

    static void Append(WebStreamListNode& node)
    {
        node.previous = s_Head->previous;
        node.next = s_Head;
        s_Head->previous->next = &node;
        s_Head->previous = &node;
    }

    static void Unlink(WebStreamListNode& node)
    {
        node.previous->next = node.next;
        node.next->previous = node.previous;
        node.previous = nullptr;
        node.next = nullptr;
    }

    // With the lock held: takes a listed stream out of the list and drops the list's reference;
    // true when that was the last one.
    static bool GiveUpListReferenceLocked(WebStream& stream)
    {
        stream.m_Released.store(true, std::memory_order_release);
        if (!IsListed(*NodeOf(&stream)))
            return false;
        Unlink(*NodeOf(&stream));
        return --stream.m_ReferenceCount == 0;
    }

    static void Destroy(WebStream* stream)
    {
        stream->~WebStream();
        MOXEL_FREE(kMemFile, stream);
    }
};

Mutex WebStreamList::s_Lock;
WebStreamListNode* WebStreamList::s_Head = nullptr;

namespace
{
RegisterRuntimeInitializeAndCleanup s_WebStreamsLifetime(&InitializeWebStreams, &CleanupWebStreams, 0);
} // namespace

WebStream::WebStream(const char* url, const core::string& cacheName, const Hash128& hash,
                     std::uint32_t expectedCRC, bool cache)
    : m_ReferenceCount(0), m_Released(false), m_Done(false), m_Failed(false), m_Cached(false),
      m_Loader(nullptr), m_AssetBundle(0)
{
    const core::string address(url != nullptr ? url : "");
    m_Loader = MOXEL_NEW(AssetBundleStreamLoader, kMemDefault, kMemDefault);
    if (m_Loader != nullptr)
    {
        m_Loader->SetBundleName(address);
        m_Loader->SetExpectedCRC(expectedCRC);
        // Each chunk is converted on the download thread as it is fed, so a refused chunk fails
        // the stream at once and the archive's size is known as soon as its header has arrived.
        m_Loader->SetConvertOnOwnThread(false);
        if (cache)
            m_Loader->SetCachePath(GetCachedVersionFolderName(address, cacheName, hash));
    }
    else
    {
        m_Failed.store(true, std::memory_order_release);
    }

    Mutex::AutoLock lock(WebStreamList::s_Lock);
    if (WebStreamList::s_Head != nullptr)
    {
        m_ReferenceCount = 1;
        WebStreamList::Append(*this);
    }
    else
    {
        // No list holds a reference: the download's own Retain and Release are the only ones.
        ErrorString(
            FormatString("Web stream of '%s' made while web streams are shut down", address.c_str()).c_str());
        m_Released.store(true, std::memory_order_release);
    }
}

WebStream::~WebStream()
{
    if (m_Loader != nullptr)
    {
        // Both of the loader's references are the stream's.
        m_Loader->Release();
        m_Loader->Release();
    }
}

void WebStream::Retain()
{
    Mutex::AutoLock lock(WebStreamList::s_Lock);
    ++m_ReferenceCount;
}

void WebStream::Release()
{
    {
        Mutex::AutoLock lock(WebStreamList::s_Lock);
        if (--m_ReferenceCount > 0)
            return;
        if (WebStreamList::IsListed(*this))
            WebStreamList::Unlink(*this);
    }
    WebStreamList::Destroy(this);
}

int WebStream::GetReferenceCount() const
{
    Mutex::AutoLock lock(WebStreamList::s_Lock);
    return m_ReferenceCount;
}

bool WebStream::IsListed() const
{
    Mutex::AutoLock lock(WebStreamList::s_Lock);
    return WebStreamList::IsListed(*this);
}

void WebStream::Feed(const void* data, int size, bool isLast)
{
    if (m_Loader == nullptr)
    {
        if (isLast)
            m_Done.store(true, std::memory_order_release);
        return;
    }
    if (size < 0)
    {
        ErrorString(FormatString("Web stream chunk of %d bytes refused", size).c_str());
        m_Failed.store(true, std::memory_order_release);
    }
    else if (!m_Loader->Feed(data, static_cast<std::uint64_t>(size)))
    {
        m_Failed.store(true, std::memory_order_release);
    }

    if (HasFailed())
    {
        if (isLast)
            m_Done.store(true, std::memory_order_release);
        return;
    }
    if (!isLast)
        return;
    if (m_Loader->FinishStream())
        m_Cached.store(!m_Loader->GetCachePath().empty(), std::memory_order_release);
    else
        m_Failed.store(true, std::memory_order_release);
    // The loader belongs to the main thread from here on.
    m_Done.store(true, std::memory_order_release);
}

void WebStream::SetPriority(int priority)
{
    if (m_Loader != nullptr)
        m_Loader->SetPriority(priority);
}

std::uint64_t WebStream::GetExpectedSize() const
{
    return m_Loader != nullptr ? m_Loader->GetArchiveSize() : 0;
}

bool WebStream::IsDone() const
{
    return HasFailed() ||
           (m_Done.load(std::memory_order_acquire) && m_Released.load(std::memory_order_acquire));
}

void WebStream::GiveUpListReference()
{
    bool last = false;
    {
        Mutex::AutoLock lock(WebStreamList::s_Lock);
        last = WebStreamList::GiveUpListReferenceLocked(*this);
    }
    if (last)
        WebStreamList::Destroy(this);
}

void WebStream::WaitUntilDone()
{
    while (!m_Done.load(std::memory_order_acquire))
        Thread::Sleep(0.001);
    GiveUpListReference();
}

InstanceID WebStream::GetAssetBundleInstanceID()
{
    if (m_AssetBundle != 0)
        return m_AssetBundle;
    // Until the last chunk is fed the loader is the download thread's.
    if (!m_Done.load(std::memory_order_acquire) || HasFailed() || m_Loader == nullptr)
        return 0;

    AssetBundleStreamLoader* loader = m_Loader;
    m_Loader = nullptr;
    // Builds the bundle, reports the loader's error if it has one, and drops one reference.
    loader->FinishAndRelease();
    const InstanceID bundle = loader->GetResultInstanceID();
    if (bundle != 0 && InstanceIDToObject(bundle, false) != nullptr)
        m_AssetBundle = bundle;
    loader->Release();
    return m_AssetBundle;
}

void InitializeWebStreams(void*)
{
    Mutex::AutoLock lock(WebStreamList::s_Lock);
    if (WebStreamList::s_Head != nullptr)
        return;
    WebStreamListNode* head = MOXEL_NEW(WebStreamListNode, kMemFile);
    if (head == nullptr)
        return;
    head->previous = head;
    head->next = head;
    WebStreamList::s_Head = head;
    GetPlayerLoopCallbacks().UpdateWebStreams = &UpdateWebStreamList;
}

void CleanupWebStreams(void*)
{
    Mutex::AutoLock lock(WebStreamList::s_Lock);
    WebStreamListNode* head = WebStreamList::s_Head;
    if (head == nullptr)
        return;
    if (GetPlayerLoopCallbacks().UpdateWebStreams == &UpdateWebStreamList)
        GetPlayerLoopCallbacks().UpdateWebStreams = nullptr;
    // Streams still held by a download survive unlisted; their last Release destroys them.
    while (head->next != head)
    {
        WebStream* stream = WebStreamList::StreamOf(head->next);
        if (WebStreamList::GiveUpListReferenceLocked(*stream))
            WebStreamList::Destroy(stream);
    }
    WebStreamList::s_Head = nullptr;
    MOXEL_DELETE(head, kMemFile);
}

void UpdateWebStreamList()
{
    Mutex::AutoLock lock(WebStreamList::s_Lock);
    WebStreamListNode* head = WebStreamList::s_Head;
    if (head == nullptr)
        return;
    for (WebStreamListNode* node = head->next; node != head;)
    {
        WebStreamListNode* next = node->next;
        WebStream* stream = WebStreamList::StreamOf(node);
        // Failed streams go too, once their download has ended: nothing asks them for more.
        if (WebStreamList::HasLastChunk(*stream) && WebStreamList::GiveUpListReferenceLocked(*stream))
            WebStreamList::Destroy(stream);
        node = next;
    }
}

int GetListedWebStreamCount()
{
    Mutex::AutoLock lock(WebStreamList::s_Lock);
    int count = 0;
    if (WebStreamList::s_Head != nullptr)
    {
        for (const WebStreamListNode* node = WebStreamList::s_Head->next; node != WebStreamList::s_Head;
             node = node->next)
            ++count;
    }
    return count;
}
