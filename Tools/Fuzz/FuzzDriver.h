#pragma once
// The command line and loop shared by the fuzz drivers: each input file is checked as it is, or
// with --seed N [--rounds M] M deterministic mutations of the files (or of the target's built-in
// seeds when none are given) are checked in turn. Log output goes to /dev/null while checking,
// since every refusal is reported there. Returns the process exit code: 0 when every input kept
// the target's contract, 1 when one broke it, 2 for a usage or input error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Logging/LogOutput.h"

template <class Bytes>
struct FuzzTarget
{
    const char* contract;          // named in the failure lines: "the section readers"
    std::vector<Bytes> (*seeds)(); // built-in inputs to mutate
    void (*mutate)(Bytes&, std::mt19937&);
    bool (*check)(const Bytes&); // false when the outcome breaks the contract
};

template <class Bytes>
bool ReadFuzzInput(const char* path, Bytes& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return true;
}

template <class Bytes>
int RunFuzzDriver(int argc, char** argv, const FuzzTarget<Bytes>& target)
{
    bool mutate = false;
    unsigned long seed = 0;
    long rounds = 10000;
    std::vector<Bytes> inputs;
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
            Bytes bytes;
            if (!ReadFuzzInput(argv[i], bytes))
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

    FILE* quiet = std::fopen("/dev/null", "w");
    if (quiet != nullptr)
        SetLogOutputStream(quiet);

    int failures = 0;
    if (!mutate)
    {
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            if (!target.check(inputs[i]))
            {
                std::fprintf(stderr, "input %zu broke %s\n", i, target.contract);
                ++failures;
            }
        }
    }
    else
    {
        const std::vector<Bytes> seeds = inputs.empty() ? target.seeds() : inputs;
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        for (long round = 0; round < rounds; ++round)
        {
            Bytes bytes = seeds[static_cast<size_t>(round) % seeds.size()];
            target.mutate(bytes, random);
            if (!target.check(bytes))
            {
                std::fprintf(stderr, "round %ld (seed %lu) broke %s\n", round, seed, target.contract);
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
