#include "Tests/Engine/StartedEngine.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/PlayerLocalFileSystem.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"

bool StartEngine(const char* dataFolder)
{
    CreateFileSystem(MOXEL_NEW(PlayerLocalFileSystem, kMemFile),
                     MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/"));
    CreateAsyncReadManager();
    ExecuteRuntimeInitializations();
    const core::string folder(dataFolder);
    if (!PlayerInitEngineNoGraphics(folder, folder))
        return false;
    InitializeEngineGraphics();
    return true;
}

void StopEngine()
{
    CleanupEngine();
    ExecuteRuntimeCleanups();
    DestroyAsyncReadManager();
    DestroyFileSystem();
    FileSystem::SetCurrentDirectory("");
}
