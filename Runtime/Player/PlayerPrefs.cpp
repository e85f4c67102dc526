#include "Runtime/Player/PlayerPrefs.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/PlayerPrefsStore.h"

namespace
{
PlayerPrefsStore* s_PlayerPrefsStore = nullptr;

void CreatePlayerPrefsStoreCallback(void*)
{
    CreatePlayerPrefsStore();
}

void DestroyPlayerPrefsStoreCallback(void*)
{
    DestroyPlayerPrefsStore();
}

RegisterRuntimeInitializeAndCleanup s_PlayerPrefsStoreLifetime(&CreatePlayerPrefsStoreCallback,
                                                               &DestroyPlayerPrefsStoreCallback, 0);
} // namespace

namespace PlayerPrefs
{
bool SetInt(const core::string& key, std::int32_t value)
{
    if (s_PlayerPrefsStore == nullptr)
        return false;
    s_PlayerPrefsStore->SetInt(key.c_str(), value);
    return true;
}

std::int32_t GetInt(const core::string& key, std::int32_t defaultValue)
{
    return s_PlayerPrefsStore != nullptr ? s_PlayerPrefsStore->GetInt(key.c_str(), defaultValue)
                                         : defaultValue;
}

bool HasKey(const core::string& key)
{
    return s_PlayerPrefsStore != nullptr && s_PlayerPrefsStore->HasKey(key.c_str());
}
} // namespace PlayerPrefs

PlayerPrefsStore* GetPlayerPrefsStore()
{
    return s_PlayerPrefsStore;
}

void CreatePlayerPrefsStore()
{
    if (s_PlayerPrefsStore == nullptr)
        s_PlayerPrefsStore = MOXEL_NEW(PlayerPrefsStore, kMemDefault);
}

void DestroyPlayerPrefsStore()
{
    MOXEL_DELETE(s_PlayerPrefsStore, kMemDefault);
    s_PlayerPrefsStore = nullptr;
}
