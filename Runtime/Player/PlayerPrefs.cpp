#include "Runtime/Player/PlayerPrefs.h"

#include "Platform/Linux/Services/PreferencesFolder.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerPrefsStore.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct PlayerPrefsState
{
    PlayerPrefsStore store;
    // The file this run has read or written; a write to any other file reads it first.
    core::string syncedPath;
};

PlayerPrefsState* s_Prefs = nullptr;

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
    if (s_Prefs == nullptr)
        return false;
    s_Prefs->store.SetInt(key, value);
    return true;
}

bool SetFloat(const core::string& key, float value)
{
    if (s_Prefs == nullptr)
        return false;
    s_Prefs->store.SetFloat(key, value);
    return true;
}

bool SetString(const core::string& key, const core::string& value)
{
    if (s_Prefs == nullptr)
        return false;
    s_Prefs->store.SetString(key, value);
    return true;
}

std::int32_t GetInt(const core::string& key, std::int32_t defaultValue)
{
    return s_Prefs != nullptr ? s_Prefs->store.GetInt(key, defaultValue) : defaultValue;
}

float GetFloat(const core::string& key, float defaultValue)
{
    return s_Prefs != nullptr ? s_Prefs->store.GetFloat(key, defaultValue) : defaultValue;
}

core::string GetString(const core::string& key, const core::string& defaultValue)
{
    core::string value(kMemString);
    value = s_Prefs != nullptr ? s_Prefs->store.GetString(key, defaultValue) : defaultValue;
    return value;
}

bool HasKey(const core::string& key)
{
    return s_Prefs != nullptr && s_Prefs->store.HasKey(key);
}

void DeleteKey(const core::string& key)
{
    if (s_Prefs != nullptr)
        s_Prefs->store.DeleteKey(key);
}

void DeleteAll()
{
    if (s_Prefs != nullptr)
        s_Prefs->store.DeleteAll();
}

void Sync()
{
    const core::string folder = GetPreferencesFolder();
    if (s_Prefs == nullptr || folder.empty())
    {
        LogPrintf("Unable to synchronize player prefs\n");
        return;
    }
    const core::string path = AppendPathName(folder, core::string("prefs"));
    PlayerPrefsStore& store = s_Prefs->store;
    if (!store.IsDirty())
    {
        // A missing or damaged file reads as nothing new.
        store.ReadFromFile(path.c_str());
        s_Prefs->syncedPath = path;
        return;
    }
    if (s_Prefs->syncedPath != path)
        store.ReadFromFileKeepingChanges(path.c_str());
    // A file that cannot be written leaves the store dirty, for the next Sync to try again.
    if (!store.WriteToFile(path.c_str()))
        return;
    store.MarkClean();
    s_Prefs->syncedPath = path;
}
} // namespace PlayerPrefs

PlayerPrefsStore* GetPlayerPrefsStore()
{
    return s_Prefs != nullptr ? &s_Prefs->store : nullptr;
}

void CreatePlayerPrefsStore()
{
    if (s_Prefs == nullptr)
        s_Prefs = MOXEL_NEW(PlayerPrefsState, kMemDefault);
}

void DestroyPlayerPrefsStore()
{
    MOXEL_DELETE(s_Prefs, kMemDefault);
    s_Prefs = nullptr;
}
