#include "Runtime/Player/RuntimeStartup.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogFile.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/PlayerLocalFileSystem.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"

void StartRuntimeServices()
{
    // Initialisers may already read files, so the file system exists before they run. "mem:/"
    // paths are served from memory.
    CreateFileSystem(MOXEL_NEW(PlayerLocalFileSystem, kMemFile),
                     MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/"));
    // Serialized data streams through the background reader, which opens files through the
    // file system.
    CreateAsyncReadManager();
    ExecuteRuntimeInitializations();
}

void StopRuntimeServices()
{
    ExecuteRuntimeCleanups();
    // Its cached files close through the file system, so it goes first.
    DestroyAsyncReadManager();
    DestroyFileSystem();
    FileSystem::SetCurrentDirectory("");
}

void InitializeRuntime()
{
    // Every main-thread test of the allocators compares against this identity, so it is stored
    // before the allocators are built.
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    StartRuntimeServices();
}

void CleanupRuntime()
{
    StopRuntimeServices();
    // Frees what other threads released from the main-thread heaps and checks the job
    // temporary memory one last time; the allocators themselves live until the process ends.
    GetMemoryManager().FrameMaintenance(true);
    // The log printers and the remembered log path go; later reports still reach the log output.
    CleanupLogFile();
}
