// SerializedFileFuzz: feeds serialized files, or deterministic mutations of seed files of several
// format versions and both byte orders, to the serialized-file reader, opening each and reading
// every object it lists into a test asset, and stops with a non-zero exit when an open returns an
// impossible result or the tables outgrow the input. Crashes and memory errors are left to the
// sanitizer the program was built with.
//
//   SerializedFileFuzz FILE...                    open and read each file as it is
//   SerializedFileFuzz --seed N [--rounds M] [FILE...]
//                                                 M mutations (default 10000) of the files, or of
//                                                 the built-in seed files when none are given

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/Logging/LogOutput.h"
#include "Runtime/Serialize/Tests/SerializedFileMutation.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
bool ReadWholeFile(const char* path, serializedtest::Bytes& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();

    bool mutate = false;
    unsigned long seed = 0;
    long rounds = 10000;
    std::vector<serializedtest::Bytes> inputs;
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
            serializedtest::Bytes bytes;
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

    if (!ObjectModuleInitialize() || !CreateEventManager())
    {
        std::fprintf(stderr, "the object model did not start\n");
        return 2;
    }
    serializedtest::SerializedTestAsset::RegisterClass();
    GetTypeRegistry()->AssignTypeIndices();

    // Refusals are reported through the log; keep them off the console.
    FILE* quiet = std::fopen("/dev/null", "w");
    if (quiet != nullptr)
        SetLogOutputStream(quiet);

    int failures = 0;
    if (!mutate)
    {
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            if (!serializedtest::ParseAndReadFile(inputs[i]))
            {
                std::fprintf(stderr, "input %zu broke the reader's contract\n", i);
                ++failures;
            }
        }
    }
    else
    {
        const std::vector<serializedtest::Bytes> seeds =
            inputs.empty() ? serializedtest::MutationSeedFiles() : inputs;
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        for (long round = 0; round < rounds; ++round)
        {
            serializedtest::Bytes bytes = seeds[static_cast<size_t>(round) % seeds.size()];
            serializedtest::MutateFile(bytes, random);
            if (!serializedtest::ParseAndReadFile(bytes))
            {
                std::fprintf(stderr, "round %ld (seed %lu) broke the reader's contract\n", round, seed);
                ++failures;
            }
        }
    }
    if (quiet != nullptr)
    {
        SetLogOutputStream(nullptr);
        std::fclose(quiet);
    }
    DestroyEventManager();
    ObjectModuleCleanup();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
