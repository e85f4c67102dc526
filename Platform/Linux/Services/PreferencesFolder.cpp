#include "Platform/Linux/Services/PreferencesFolder.h"

#include <atomic>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileNameValidation.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
std::atomic<GameNamesQuery> s_GameNamesQuery{nullptr};

core::string& GetKeptFolder()
{
    static core::string s_Folder(kMemString);
    return s_Folder;
}

// folder joined with name made usable as one folder level, created when missing.
core::string AppendCreatedLevel(const core::string& folder, const core::string& name)
{
    const core::string level = AppendPathName(folder, MakeValidFileName(name));
    if (!PathIsDirectoryCreated(level))
    {
        LogPrintf("PlayerPrefs - Creating folder: %s\n", level.c_str());
        CreateDirectoryRecursive(level);
    }
    return level;
}
} // namespace

void SetGameNamesQuery(GameNamesQuery query)
{
    s_GameNamesQuery.store(query, std::memory_order_release);
    GetKeptFolder().clear();
}

bool GetGameNames(core::string& company, core::string& product)
{
    const GameNamesQuery query = s_GameNamesQuery.load(std::memory_order_acquire);
    return query != nullptr && query(company, product);
}

core::string GetPreferencesFolder()
{
    core::string& kept = GetKeptFolder();
    if (!kept.empty())
        return kept;

    const core::string base = GetUserConfigFolderPath();
    core::string company("unknown", kMemString);
    core::string product("unknown", kMemString);
    const bool named = GetGameNames(company, product);
    if (!named)
    {
        company = "unknown";
        product = "unknown";
    }
    if (base.empty())
        return base;
    const core::string folder = AppendCreatedLevel(AppendCreatedLevel(base, company), product);
    if (named)
        kept = folder;
    return folder;
}
