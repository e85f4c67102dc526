#include "Platform/Linux/Services/NativePlugins.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A plugin library by its file name: "x.so" or a versioned "x.so.1.2", but no ".meta" side file.
// The folders above the file do not count, so a folder named "tools.so.d" makes nothing a plugin.
bool IsPluginLibraryName(const core::string& fileName)
{
    const char* name = fileName.c_str();
    const size_t length = fileName.size();
    if (EndsWithCaseInsensitive(name, length, ".meta", 5))
        return false;
    return EndsWith(name, length, ".so", 3) || std::strstr(name, ".so.") != nullptr;
}

// The real path (links and dot components resolved) of path; empty when it does not exist.
core::string RealPath(const core::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return core::string(kMemString);
    return core::string(resolved, kMemString);
}

// The real path of path when it is a regular file lying inside the folder whose real path is
// realFolder; empty otherwise.
core::string ResolvePluginFile(const core::string& path, const core::string& realFolder)
{
    if (realFolder.empty())
        return core::string(kMemString);
    core::string resolved = RealPath(path);
    struct stat info;
    if (resolved.empty() || stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return core::string(kMemString);
    // Inside means below the folder: its path, a separator, then at least one more character.
    if (resolved.size() <= realFolder.size() + 1 ||
        std::strncmp(resolved.c_str(), realFolder.c_str(), realFolder.size()) != 0 ||
        resolved[realFolder.size()] != '/')
        return core::string(kMemString);
    return resolved;
}

bool HasParentComponent(const core::string& name)
{
    const dynamic_array<core::string> components = SplitPathNameComponents(name.c_str(), name.size());
    for (const core::string& component : components)
    {
        if (component == "..")
            return true;
    }
    return false;
}

// Candidate libraries in path order, each with the real path to open.
struct PluginCandidate
{
    core::string path;
    core::string realPath;
};

dynamic_array<PluginCandidate> ListPluginCandidates(const core::string& folder)
{
    dynamic_array<PluginCandidate> candidates(kMemDynamicArray);
    PathNameSet listing;
    GetFolderContentsAtPathRecursive(folder, listing, kFolderContentsAbsolute, core::string());
    const core::string realFolder = RealPath(folder);
    PathNameSet realPaths;
    for (const core::string& path : listing)
    {
        if (!IsPluginLibraryName(GetLastPathNameComponent(path)))
            continue;
        core::string realPath = ResolvePluginFile(path, realFolder);
        // A library reached by several names (links inside the folder) is loaded once, by the
        // first of them.
        if (realPath.empty() || !realPaths.insert(realPath).second)
            continue;
        candidates.push_back(PluginCandidate{path, realPath});
    }
    return candidates;
}
} // namespace

core::string GetNativePluginFolder()
{
    const core::string base = AppendPathName(GetDataFolderPath(), core::string("Plugins"));
    const core::string architecture = FormatString("%s/%s", base.c_str(), "x86_64");
    return PathIsDirectoryCreated(architecture) ? architecture : base;
}

bool PreloadNativePlugins()
{
    dynamic_array<PluginCandidate> pending = ListPluginCandidates(GetNativePluginFolder());
    bool loadedAny = false;
    for (;;)
    {
        // A library whose own dependency sorts after it fails in one pass and loads in the next.
        dynamic_array<PluginCandidate> stillPending(kMemDynamicArray);
        bool loadedInPass = false;
        for (const PluginCandidate& candidate : pending)
        {
            if (dlopen(candidate.realPath.c_str(), RTLD_NOW) != nullptr)
            {
                LogPrintf("Preloaded '%s'\n", GetLastPathNameComponent(candidate.path).c_str());
                loadedInPass = true;
            }
            else
                stillPending.push_back(candidate);
        }
        pending.swap(stillPending);
        if (!loadedInPass)
            break;
        loadedAny = true;
    }

    if (!pending.empty())
    {
        LogPrintf("Unable to preload the following plugins:\n");
        for (const PluginCandidate& candidate : pending)
            LogPrintf("\t%s\n", GetLastPathNameComponent(candidate.path).c_str());
    }
    return loadedAny;
}

core::string FindNativePluginPath(const char* name)
{
    if (name == nullptr)
        return core::string(kMemString);
    const core::string pluginName(name, kMemString);
    if (pluginName.empty() || pluginName[0] == '/' || HasParentComponent(pluginName))
        return pluginName;

    const core::string pluginFolder = GetNativePluginFolder();
    const core::string folder = AppendPathName(pluginFolder, DeleteLastPathNameComponent(pluginName));
    const core::string fileName = ConcatStrings("lib", GetLastPathNameComponent(pluginName));
    const core::string candidate =
        AppendPathNameExtension(AppendPathName(folder, fileName), core::string("so"));
    if (!PathIsFileCreated(candidate) || ResolvePluginFile(candidate, RealPath(pluginFolder)).empty())
        return pluginName;
    return candidate;
}
