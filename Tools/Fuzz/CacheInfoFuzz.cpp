// The asset-bundle cache's "__info" files on any text, read both as a cache's info file and as a
// version folder's: neither reader sizes its name list beyond the lines the file holds, and the
// names of a version read back are the file's own lines.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/CacheFolders.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    FUZZ_CHECK(fuzz::Scratch().IsValid());
    FUZZ_CHECK(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string folder = fuzz::Scratch().Path();
    FUZZ_CHECK(fuzz::WriteWholeFile(folder + "/" + kCacheInfoFileName, data, size));
    const core::string cacheFolder(folder.c_str(), kMemTempAlloc);

    std::int64_t expiration = 0;
    std::int64_t oldest = 0;
    ReadCacheInfo(cacheFolder, expiration, oldest);

    std::int64_t time = 0;
    CacheFileNames names(kMemTempAlloc);
    if (ReadVersionInfo(cacheFolder, &time, &names))
    {
        size_t lines = 0;
        for (size_t i = 0; i < size; ++i)
            lines += data[i] == '\n' ? 1 : 0;
        FUZZ_CHECK(names.size() <= lines + 1);
        for (const core::string& name : names)
            FUZZ_CHECK(!name.empty() && name.find('\n') == core::string::npos);
    }
    ReadVersionInfo(cacheFolder, &time, nullptr);
    return 0;
}
