#pragma once
// Test helper: whether glslangValidator accepts a text as a stage ("vert", "frag", "geom"), with
// its output.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

inline bool ValidatorAccepts(const std::string& text, const char* stage, std::string& output)
{
    char folder[] = "/tmp/glslstageXXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    const std::string path = std::string(folder) + "/stage." + stage;
    std::ofstream(path) << text;
    const std::string command = "glslangValidator " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[512];
    output.clear();
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    std::remove(path.c_str());
    rmdir(folder);
    return status == 0;
}
