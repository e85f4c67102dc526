#include "Runtime/Player/PlayerPrefs.h"

#include "Platform/Linux/Services/PreferencesFolder.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerPrefsStore.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct PlayerPrefsFile
{
    // What was set since the last write: kept apart so that a change of folder reads the game's
    // file and puts these values over it.
    PlayerPrefsStore changes;
    core::string loadedPath;
    bool bound = false;
    bool loaded = false;
};

PlayerPrefsStore* s_PlayerPrefsStore = nullptr;
PlayerPrefsFile* s_File = nullptr;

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

// Empty when there is no player-prefs folder.
core::string PrefsFilePath()
{
    const core::string folder = GetPreferencesFolder();
    return folder.empty() ? folder : AppendPathName(folder, core::string("prefs"));
}

void ReadFileInto(PlayerPrefsStore& store, const core::string& path)
{
    // A missing or unreadable file reads as no prefs.
    if (path.empty() || !store.Load(path.c_str()))
        store.Clear();
}

// The store of the current folder's file; null without a store.
PlayerPrefsStore* CurrentStore()
{
    if (s_PlayerPrefsStore == nullptr || s_File == nullptr)
        return nullptr;
    if (!s_File->bound)
        return s_PlayerPrefsStore;
    const core::string path = PrefsFilePath();
    if (!s_File->loaded || path != s_File->loadedPath)
    {
        ReadFileInto(*s_PlayerPrefsStore, path);
        s_PlayerPrefsStore->MergeFrom(s_File->changes);
        s_File->loadedPath = path;
        s_File->loaded = true;
    }
    return s_PlayerPrefsStore;
}
} // namespace

namespace PlayerPrefs
{
bool SetInt(const core::string& key, std::int32_t value)
{
    PlayerPrefsStore* store = CurrentStore();
    if (store == nullptr)
        return false;
    store->SetInt(key.c_str(), value);
    s_File->changes.SetInt(key.c_str(), value);
    return true;
}

std::int32_t GetInt(const core::string& key, std::int32_t defaultValue)
{
    const PlayerPrefsStore* store = CurrentStore();
    return store != nullptr ? store->GetInt(key.c_str(), defaultValue) : defaultValue;
}

bool HasKey(const core::string& key)
{
    const PlayerPrefsStore* store = CurrentStore();
    return store != nullptr && store->HasKey(key.c_str());
}

void UsePreferencesFolder()
{
    if (s_File == nullptr)
        return;
    s_File->bound = true;
    s_File->loaded = false;
    CurrentStore();
}

void Sync()
{
    PlayerPrefsStore* store = CurrentStore();
    const core::string path = PrefsFilePath();
    if (store == nullptr || !s_File->bound || path.empty())
    {
        LogPrintf("Unable to synchronize player prefs\n");
        return;
    }
    if (s_File->changes.IsEmpty())
    {
        ReadFileInto(*store, path);
        return;
    }
    if (!store->SaveReplacing(path.c_str()))
    {
        LogPrintf("Unable to synchronize player prefs\n");
        return;
    }
    s_File->changes.Clear();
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
    if (s_File == nullptr)
        s_File = MOXEL_NEW(PlayerPrefsFile, kMemDefault);
}

void DestroyPlayerPrefsStore()
{
    MOXEL_DELETE(s_PlayerPrefsStore, kMemDefault);
    s_PlayerPrefsStore = nullptr;
    MOXEL_DELETE(s_File, kMemDefault);
    s_File = nullptr;
}
