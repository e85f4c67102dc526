#include "Runtime/Logging/LogMessageOnce.h"

#include <cstring>
#include <set>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
struct MessageKey
{
    int instanceID;
    int mode;
    core::string text;
};

// By object, then mode, then the text byte by byte with the shorter of two texts that share a
// prefix first.
struct MessageKeyLess
{
    bool operator()(const MessageKey& a, const MessageKey& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        const size_t common = a.text.size() < b.text.size() ? a.text.size() : b.text.size();
        const int order = common != 0 ? std::memcmp(a.text.c_str(), b.text.c_str(), common) : 0;
        if (order != 0)
            return order < 0;
        return a.text.size() < b.text.size();
    }
};

using MessageSet = std::set<MessageKey, MessageKeyLess, stl_allocator<MessageKey, kMemUtility>>;

// Guards the pointer and the set: the graphics worker thread reports through here too.
Mutex s_Mutex;
MessageSet* s_Messages = nullptr;

void InitializeMessageSet(void*)
{
    Mutex::AutoLock lock(s_Mutex);
    if (s_Messages == nullptr)
        s_Messages = MOXEL_NEW(MessageSet, kMemUtility);
}

void CleanupMessageSet(void*)
{
    Mutex::AutoLock lock(s_Mutex);
    MOXEL_DELETE(s_Messages, kMemUtility);
    s_Messages = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_MessageSetRegistration(&InitializeMessageSet, &CleanupMessageSet, 0);

// True when the key is new (and now remembered) or no set exists.
bool RememberMessage(const core::string& message, int mode, int instanceID)
{
    Mutex::AutoLock lock(s_Mutex);
    if (s_Messages == nullptr)
        return true;
    // The key owns a copy of the text: the caller's string may refer to text that goes away.
    MessageKey key = {instanceID, mode,
                      core::string(message.c_str(), message.size(), message.get_memory_label())};
    if (s_Messages->find(key) != s_Messages->end())
        return false;
    if (s_Messages->size() >= kLogMessageOnceMaxKeys)
        s_Messages->clear();
    s_Messages->insert(std::move(key));
    return true;
}
} // namespace

void LogMessageOnce(const core::string& message, int mode, int instanceID)
{
    if (!RememberMessage(message, mode, instanceID))
        return;
    ReportLogMessage(message.c_str(), 0, "", 0, mode, instanceID, 0, 0);
}

void ClearLogMessageOnceCache()
{
    Mutex::AutoLock lock(s_Mutex);
    if (s_Messages != nullptr)
        s_Messages->clear();
}
