#include "Runtime/Mono/ScriptingThreadAttachScope.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct AttachedThread
{
    ThreadId threadId;
    MonoThread* monoThread;
    int scopeCount;
};

struct AttachedScriptingThreads
{
    dynamic_array<AttachedThread> threads{kMemDynamicArray};
};

Mutex s_RegistryMutex;
AttachedScriptingThreads* s_Registry = nullptr;

// Under the registry mutex. Made by the run-time initialisation, or here when a scope opens first.
AttachedScriptingThreads* GetRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = MOXEL_NEW(AttachedScriptingThreads, kMemMono);
    return s_Registry;
}

AttachedThread* FindThread(AttachedScriptingThreads& registry, ThreadId id)
{
    for (AttachedThread& entry : registry.threads)
    {
        if (pthread_equal(entry.threadId, id))
            return &entry;
    }
    return nullptr;
}

void CreateRegistry(void*)
{
    Mutex::AutoLock lock(s_RegistryMutex);
    GetRegistry();
}

void DestroyRegistry(void*)
{
    Mutex::AutoLock lock(s_RegistryMutex);
    MOXEL_DELETE(s_Registry, kMemMono);
    s_Registry = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RegistryLifetime(&CreateRegistry, &DestroyRegistry);
} // namespace

ScriptingThreadAttachScope::ScriptingThreadAttachScope(MonoDomain* domain)
{
    if (CurrentThreadIsMainThread())
        return;
    if (!IsLatestScriptingRuntime())
    {
        if (mono_domain_get() == nullptr)
            mono_thread_attach(domain);
        return;
    }

    const ThreadId self = Thread::GetCurrentThreadID();
    Mutex::AutoLock lock(s_RegistryMutex);
    AttachedScriptingThreads* registry = GetRegistry();
    if (registry == nullptr)
        return;
    if (AttachedThread* entry = FindThread(*registry, self))
    {
        ++entry->scopeCount;
        return;
    }
    MonoThread* monoThread = mono_thread_attach(domain);
    if (!registry->threads.push_back(AttachedThread{self, monoThread, 1}))
        mono_thread_detach(monoThread);
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    if (CurrentThreadIsMainThread() || !IsLatestScriptingRuntime())
        return;

    const ThreadId self = Thread::GetCurrentThreadID();
    Mutex::AutoLock lock(s_RegistryMutex);
    if (s_Registry == nullptr)
        return;
    AttachedThread* entry = FindThread(*s_Registry, self);
    if (entry == nullptr || --entry->scopeCount > 0)
        return;
    mono_thread_detach(entry->monoThread);
    s_Registry->threads.erase(entry);
}

bool IsCurrentThreadAttachedToScripting()
{
    return mono_domain_get() != nullptr;
}

int GetScopeAttachedScriptingThreadCount()
{
    Mutex::AutoLock lock(s_RegistryMutex);
    return s_Registry != nullptr ? static_cast<int>(s_Registry->threads.size()) : 0;
}
