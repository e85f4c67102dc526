// ArchiveHeaderFuzz: feeds archive files, or deterministic mutations of seed archives, to the
// archive section readers (header, block info, directory and the legacy headers) and stops with
// a non-zero exit when a parse returns an impossible status or sizes a list beyond its input.
// Crashes and memory errors are left to the sanitizer the program was built with.
//
//   ArchiveHeaderFuzz FILE...                    parse each file as it is
//   ArchiveHeaderFuzz --seed N [--rounds M] [FILE...]
//                                                M mutations (default 10000) of the files, or of
//                                                the built-in seed archives when none are given

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Archive/Tests/ArchiveMutation.h"
#include "Runtime/Archive/Tests/ArchiveSectionsParse.h"
#include "Runtime/Logging/LogOutput.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"

namespace
{
bool ReadWholeFile(const char* path, std::string& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return true;
}

// Parses one input; false when the outcome breaks the readers' contract.
bool ParseOne(std::string bytes)
{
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
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();

    bool mutate = false;
    unsigned long seed = 0;
    long rounds = 10000;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
        {
            mutate = true;
            seed = std::strtoul(argv[++i], nullptr, 10);
        }
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::strtol(argv[++i], nullptr, 10);
        else
        {
            std::string bytes;
            if (!ReadWholeFile(argv[i], bytes))
            {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            inputs.push_back(bytes);
        }
    }
    if (!mutate && inputs.empty())
    {
        std::fprintf(stderr, "usage: %s FILE... | --seed N [--rounds M] [FILE...]\n", argv[0]);
        return 2;
    }

    // Refusals are reported through the log; keep them off the console.
    FILE* quiet = std::fopen("/dev/null", "w");
    if (quiet != nullptr)
        SetLogOutputStream(quiet);

    int failures = 0;
    if (!mutate)
    {
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            if (!ParseOne(inputs[i]))
            {
                std::fprintf(stderr, "input %zu broke the section readers\n", i);
                ++failures;
            }
        }
    }
    else
    {
        const std::vector<std::string> seeds = inputs.empty() ? archivetest::SeedArchives() : inputs;
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        for (long round = 0; round < rounds; ++round)
        {
            std::string bytes = seeds[static_cast<size_t>(round) % seeds.size()];
            const int mutations = 1 + static_cast<int>(random() % 4);
            for (int m = 0; m < mutations; ++m)
                archivetest::Mutate(bytes, random);
            if (!ParseOne(bytes))
            {
                std::fprintf(stderr, "round %ld (seed %lu) broke the section readers\n", round, seed);
                ++failures;
            }
        }
    }
    if (quiet != nullptr)
    {
        SetLogOutputStream(nullptr);
        std::fclose(quiet);
    }
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
