#include "Runtime/Renderers/LODGroupManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

namespace
{
LODGroupManager* s_LODGroupManager = nullptr;

void CreateLODGroupManagerCallback(void*)
{
    CreateLODGroupManager();
}

void DestroyLODGroupManagerCallback(void*)
{
    DestroyLODGroupManager();
}

RegisterRuntimeInitializeAndCleanup s_LODGroupManagerLifetime(&CreateLODGroupManagerCallback,
                                                              &DestroyLODGroupManagerCallback, 0);
} // namespace

LODGroupManager* GetLODGroupManager()
{
    return s_LODGroupManager;
}

void CreateLODGroupManager()
{
    if (s_LODGroupManager == nullptr)
        s_LODGroupManager = MOXEL_NEW(LODGroupManager, kMemRenderer, kMemRenderer);
}

void DestroyLODGroupManager()
{
    MOXEL_DELETE(s_LODGroupManager, kMemRenderer);
    s_LODGroupManager = nullptr;
}
