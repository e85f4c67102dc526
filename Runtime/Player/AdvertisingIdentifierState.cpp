#include "Runtime/Player/AdvertisingIdentifierState.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

namespace
{
AdvertisingIdentifierState* s_AdvertisingIdentifierState = nullptr;

void CreateAdvertisingIdentifierState(void*)
{
    if (s_AdvertisingIdentifierState == nullptr)
        s_AdvertisingIdentifierState = MOXEL_NEW(AdvertisingIdentifierState, kMemManager);
}

void DestroyAdvertisingIdentifierState(void*)
{
    MOXEL_DELETE(s_AdvertisingIdentifierState, kMemManager);
    s_AdvertisingIdentifierState = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_AdvertisingIdentifierStateLifetime(&CreateAdvertisingIdentifierState,
                                                                         &DestroyAdvertisingIdentifierState,
                                                                         0);
} // namespace

bool AdvertisingIdentifierState::RequestWithManagedCallback(ScriptingObjectPtr)
{
    return HasFreshResult();
}

bool AdvertisingIdentifierState::RequestWithNativeListener(AdvertisingIdentifierListener*)
{
    return HasFreshResult();
}

bool AdvertisingIdentifierState::NeedsRefresh() const
{
    return true;
}

bool AdvertisingIdentifierState::HasFreshResult()
{
    m_State.store(kFetchFinished, std::memory_order_relaxed);
    return false;
}

AdvertisingIdentifierState* GetAdvertisingIdentifierState()
{
    return s_AdvertisingIdentifierState;
}
