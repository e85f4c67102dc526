// ArchiveHeaderFuzz: feeds archive files, or deterministic mutations of seed archives, to the
// archive section readers (header, block info, directory and the legacy headers) and stops with
// a non-zero exit when a parse returns an impossible status or sizes a list beyond its input.
// Crashes and memory errors are left to the sanitizer the program was built with.
//
//   ArchiveHeaderFuzz FILE...                    parse each file as it is
//   ArchiveHeaderFuzz --seed N [--rounds M] [FILE...]
//                                                M mutations (default 10000) of the files, or of
//                                                the built-in seed archives when none are given

#include <random>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Archive/Tests/ArchiveMutation.h"
#include "Runtime/Archive/Tests/ArchiveSectionsParse.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"
#include "Tools/Fuzz/FuzzDriver.h"

namespace
{
// Parses one input; false when the outcome breaks the readers' contract.
bool ParseOne(const std::string& input)
{
    std::string bytes = input;
    FileEntry entry = MakeMemoryFileEntry(kMemFile, kFileRead, bytes.data(), bytes.size(), false);
    FileAccessor file;
    if (!file.Open(entry, kFileRead, 0))
        return true; // nothing to parse (empty input)
    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    ArchiveDirectory directory;
    const int status = archivetest::ParseArchiveSections(file, header, info, directory);
    return status >= -1 && status <= 1 && info.blocks.size() <= bytes.size() / 10 + 1 &&
           directory.size() <= bytes.size() / 9 + 1;
}

// One to four mutations per round.
void MutateSome(std::string& bytes, std::mt19937& random)
{
    const int mutations = 1 + static_cast<int>(random() % 4);
    for (int m = 0; m < mutations; ++m)
        archivetest::Mutate(bytes, random);
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    const FuzzTarget<std::string> target = {"the section readers", &archivetest::SeedArchives, &MutateSome,
                                            &ParseOne};
    return RunFuzzDriver(argc, argv, target);
}
