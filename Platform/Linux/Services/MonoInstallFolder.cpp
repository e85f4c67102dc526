#include "Platform/Linux/Services/MonoInstallFolder.h"

#include "Runtime/Utilities/PathNameUtility.h"

MonoInstallFolder GetMonoInstallFolder(const core::string& dataFolder, bool latestRuntime)
{
    const core::string folderName(latestRuntime ? "MonoBleedingEdge" : "Mono");
    const core::string libraryName(latestRuntime ? "libmonobdwgc-2.0.so" : "libmono.so");
    MonoInstallFolder folder;
    folder.monoFolder = AppendPathName(dataFolder, folderName);
    folder.libraryPath =
        AppendPathName(AppendPathName(folder.monoFolder, core::string("x86_64")), libraryName);
    return folder;
}
