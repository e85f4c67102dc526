#include "Runtime/Player/DataFolder.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
core::string* s_DataFolder = nullptr;

void ForgetDataFolder(void*)
{
    MOXEL_DELETE(s_DataFolder, kMemString);
    s_DataFolder = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_DataFolderRegistration(nullptr, &ForgetDataFolder, 0);

bool IsDataFolder(const core::string& folder)
{
    return PathIsFileCreated(AppendPathName(folder, core::string("globalgamemanagers"))) ||
           PathIsFileCreated(AppendPathName(folder, core::string("data.moxel3d")));
}
} // namespace

core::string BuildDataFolderPath(const core::string& executablePath)
{
    const core::string executableFolder = DeleteLastPathNameComponent(executablePath);
    core::string besideExecutable = DeletePathNameExtension(executablePath);
    besideExecutable += "_Data";
    const core::string candidates[] = {
        besideExecutable,
        AppendPathName(executableFolder, core::string("DataSource")),
        AppendPathName(executableFolder, core::string("Data")),
    };
    for (const core::string& candidate : candidates)
        if (IsDataFolder(candidate))
            return candidate;
    return core::string(kMemString);
}

core::string GetDataFolder()
{
    if (s_DataFolder == nullptr)
        s_DataFolder = MOXEL_NEW(core::string, kMemString,
                                 BuildDataFolderPath(FileSystem::GetStoredApplicationFolder()));
    return s_DataFolder != nullptr ? *s_DataFolder : core::string(kMemString);
}

core::string GetMonoRuntimeFolder()
{
    const core::string folder = AppendPathName(GetDataFolder(), core::string("Mono"));
    const core::string architectureFolder = AppendPathName(folder, core::string("x86_64"));
    return PathIsDirectoryCreated(architectureFolder) ? architectureFolder : folder;
}
