#include "Runtime/VirtualFileSystem/ApplicationFolders.h"

#include <cerrno>
#include <sys/stat.h>

#include "Platform/Linux/Services/PreferencesFolder.h"
#include "Platform/Linux/Services/XdgFolders.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/SpecialFolders.h"

namespace
{
bool IsPlain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           (c >= '\t' && c <= '\r');
}

bool IsReserved(char c)
{
    switch (c)
    {
    case '\0':
    case '"':
    case '%':
    case '*':
    case '.':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return true;
    default:
        return false;
    }
}

// Decides on the bytes as they were before the mode was applied.
core::string ApplyMode(const core::string& name, int mode, bool isCompany)
{
    core::string out(name, kMemString);
    const size_t n = name.size();
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        bool replace = false;
        if (mode == kCompanyProductNameOldest)
            replace = i > 0 && !IsPlain(static_cast<unsigned char>(name[i - 1]));
        else if (mode == kCompanyProductNamePlain)
            replace = !IsPlain(c);
        else if (mode == kCompanyProductNameCurrent || (mode == kCompanyProductNameCompanyOnly && isCompany))
            replace = IsReserved(static_cast<char>(c));
        if (replace)
            out[i] = '_';
    }
    return out;
}

bool IsLocalDirectory(const core::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates every missing level; true when the whole path is a folder afterwards.
bool CreateLocalDirectoryRecursive(const core::string& path)
{
    if (IsLocalDirectory(path))
        return true;
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i == path.size() || path[i] == '/')
        {
            const core::string level(path.c_str(), i, kMemString);
            if (mkdir(level.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return IsLocalDirectory(path);
}
} // namespace

core::string BuildCompanyProductPath(const core::string& company, const core::string& product, int mode)
{
    return AppendPathName(ApplyMode(company, mode, true), ApplyMode(product, mode, false));
}

core::string BuildCompanyProductName(const core::string& company, const core::string& product, int mode)
{
    core::string name = ApplyMode(company, mode, true);
    name.append(1, '_');
    name.append(ApplyMode(product, mode, false));
    return name;
}

bool FindCompanyProductFolder(const core::string& base, const core::string& company,
                              const core::string& product, core::string& out)
{
    for (int mode : {kCompanyProductNamePlain, kCompanyProductNameCompanyOnly})
    {
        out = AppendPathName(base, BuildCompanyProductPath(company, product, mode));
        if (IsLocalDirectory(out))
            return true;
    }
    out = AppendPathName(base, BuildCompanyProductPath(company, product, kCompanyProductNameCurrent));
    return false;
}

core::string GetCompanyProductFolder(const core::string& base, const core::string& company,
                                     const core::string& product)
{
    if (base.empty())
        return core::string(kMemString);
    core::string path =
        AppendPathName(base, BuildCompanyProductPath(company, product, kCompanyProductNameOldest));
    if (IsLocalDirectory(path))
        return path;
    if (FindCompanyProductFolder(base, company, product, path))
        return path;
    if (CreateLocalDirectoryRecursive(path))
        return path;
    return core::string(kMemString);
}

core::string GetPersistentDataPath(const core::string& company, const core::string& product)
{
    return GetCompanyProductFolder(GetUserConfigFolder(), company, product);
}

core::string GetTemporaryCachePath(const core::string& company, const core::string& product)
{
    return GetCompanyProductFolder(GetUserCacheFolder(), company, product);
}

namespace
{
struct CompanyProductNames
{
    core::string company{kMemString};
    core::string product{kMemString};
};

CompanyProductNames GetSettingsNames()
{
    // The player settings install the query at start-up; without it both names stay empty.
    CompanyProductNames names;
    if (!GetGameNames(names.company, names.product))
    {
        names.company.clear();
        names.product.clear();
    }
    return names;
}
} // namespace

core::string GetPersistentDataPath()
{
    const CompanyProductNames names = GetSettingsNames();
    return GetPersistentDataPath(names.company, names.product);
}

core::string GetTemporaryCachePath()
{
    const CompanyProductNames names = GetSettingsNames();
    return GetTemporaryCachePath(names.company, names.product);
}

core::string GetDataPath()
{
    return GetPlayerDataFolder();
}

core::string GetStreamingAssetsPath()
{
    return AppendPathName(GetPlayerDataFolder(), core::string("StreamingAssets", kMemString));
}

core::string GetDefaultCacheName(const core::string& company, const core::string& product)
{
    for (int mode : {kCompanyProductNameOldest, kCompanyProductNamePlain})
    {
        core::string name = BuildCompanyProductName(company, product, mode);
        if (IsLocalDirectory(name))
            return name;
    }
    return BuildCompanyProductName(company, product, kCompanyProductNameCurrent);
}

core::string GetDefaultCacheName()
{
    const CompanyProductNames names = GetSettingsNames();
    return GetDefaultCacheName(names.company, names.product);
}
