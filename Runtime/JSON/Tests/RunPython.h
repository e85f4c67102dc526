#pragma once
// Test helper: runs a Python script with the given text as its standard input and returns what it
// printed; Python's json module is the outside reader of our JSON.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

inline std::string RunPython(const std::string& script, const std::string& input)
{
    char path[] = "/tmp/moxel-json-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "mkstemp failed";
    FILE* file = fdopen(fd, "w");
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);
    const std::string command = "python3 -c '" + script + "' < " + path;
    FILE* python = popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    size_t got = 0;
    while (python != nullptr && (got = std::fread(chunk, 1, sizeof(chunk), python)) > 0)
        output.append(chunk, got);
    if (python != nullptr)
        pclose(python);
    std::remove(path);
    return output;
}
