#pragma once
// Test helper: runs a command-line tool (xz, lz4) over bytes written to a temporary file and
// returns what the tool printed, so that codec tests check against the real programs.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace testtools
{
using Bytes = std::vector<unsigned char>;

inline bool HasTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " > /dev/null").c_str()) == 0;
}

// Runs "<command> '<file holding input>'" and collects its standard output; false when the tool
// exits with a failure.
inline bool RunToolOnBytes(const std::string& command, const Bytes& input, Bytes& output)
{
    static int s_Counter = 0;
    char path[128];
    std::snprintf(path, sizeof(path), "/tmp/moxel-tool-input-%d-%d", static_cast<int>(getpid()), ++s_Counter);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(input.data(), 1, input.size(), file) == input.size();
    std::fclose(file);
    if (!written)
    {
        std::remove(path);
        return false;
    }
    FILE* pipe = popen((command + " '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
    {
        std::remove(path);
        return false;
    }
    output.clear();
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.insert(output.end(), buffer, buffer + got);
    const int status = pclose(pipe);
    std::remove(path);
    return status == 0;
}

// An LZMA block as archives store it (5 property bytes, then the raw stream), made by
// `xz --format=lzma`, whose .lzma files put an 8-byte size field between the two.
inline bool MakeLZMABlockWithXz(const Bytes& input, Bytes& block, const char* options = "-6")
{
    Bytes alone;
    if (!RunToolOnBytes(std::string("xz --format=lzma -c -q ") + options, input, alone) || alone.size() < 13)
        return false;
    block.assign(alone.begin(), alone.begin() + 5);
    block.insert(block.end(), alone.begin() + 13, alone.end());
    return true;
}

// A plain LZ4 block made by the lz4 tool: its legacy frame (-l) is a 4-byte magic number and,
// per block of at most 8 MiB, the block's size (u32 little-endian) and the block itself.
inline bool MakeLZ4BlockWithTool(const Bytes& input, Bytes& block, const char* level = "-1")
{
    Bytes framed;
    if (!RunToolOnBytes(std::string("lz4 -l -c -q ") + level, input, framed) || framed.size() < 8)
        return false;
    const size_t size =
        framed[4] | (framed[5] << 8) | (framed[6] << 16) | (static_cast<size_t>(framed[7]) << 24);
    if (8 + size > framed.size())
        return false;
    block.assign(framed.begin() + 8, framed.begin() + 8 + static_cast<long>(size));
    return true;
}

inline Bytes RepetitiveText(size_t size)
{
    static const char kLine[] = "The quick brown fox jumps over the lazy dog; 0123456789\n";
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(kLine[i % (sizeof(kLine) - 1)] + (i / 4096) % 3);
    return bytes;
}

inline Bytes NoiseBytes(size_t size, unsigned seed)
{
    Bytes bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (unsigned char& b : bytes)
    {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}
} // namespace testtools
