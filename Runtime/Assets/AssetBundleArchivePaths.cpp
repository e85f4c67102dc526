#include "Runtime/Assets/AssetBundleArchivePaths.h"

#include <cstring>

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
constexpr const char kArchiveMountPoint[] = "archive:/";

bool BeginsWith(const core::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && std::memcmp(text.data(), prefix, length) == 0;
}
} // namespace

core::string GetAssetBundleFileDirectory(const core::string& fileName)
{
    if (BeginsWith(fileName, "CustomAssetBundle") || BeginsWith(fileName, "CAB"))
    {
        core::string directory(fileName.data(), fileName.size());
        directory += '/';
        return directory;
    }
    if (BeginsWith(fileName, "BuildPlayer"))
    {
        core::string directory = DeletePathNameExtension(GetLastPathNameComponent(fileName));
        directory += '/';
        return directory;
    }
    return core::string();
}

core::string GetAssetBundleArchivePathPrefix(const core::string& fileName)
{
    core::string prefix(kArchiveMountPoint);
    prefix += GetAssetBundleFileDirectory(fileName);
    return prefix;
}

void UnloadAssetBundleStreams(const dynamic_array<core::string>& paths)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
        return;
    for (const core::string& path : paths)
        manager->UnloadStream(path, true);
}
