// The archive section readers on any file: the signature, the "MoxelFS" header, its block info
// (decoded when compressed) and directory, and the legacy "MoxelWeb", "MoxelRaw" and
// "MoxelArchive" headers, parsed the way the archive reader dispatches them. Each returns one of
// its three statuses and sizes no list beyond what the input could hold.

#include <vector>

#include "Runtime/Archive/Tests/ArchiveSectionsParse.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    FileEntry entry = MakeMemoryFileEntry(kMemFile, kFileRead, bytes.data(), bytes.size(), false);
    FileAccessor file;
    if (!file.Open(entry, kFileRead, 0))
        return 0; // an empty input opens nothing
    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    ArchiveDirectory directory;
    const int status = archivetest::ParseArchiveSections(file, header, info, directory);
    FUZZ_CHECK(status >= -1 && status <= 1);
    // Every block record takes 10 bytes of the input and every node at least 9 (after LZMA
    // decoding of a legacy web header's stream, which is not parsed here).
    FUZZ_CHECK(info.blocks.size() <= size / 10 + 1);
    FUZZ_CHECK(directory.size() <= size / 9 + 1);
    return 0;
}
