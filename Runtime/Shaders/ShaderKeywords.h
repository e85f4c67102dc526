#pragma once
// Shader keywords: the process-wide registry gives each keyword name an index 0-255 on first use;
// a ShaderKeywordSet is 256 bits, one per index. The string forms list the names of the set bits
// in index order joined by single spaces. The registry may be used from any thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

constexpr int kMaxShaderKeywords = 256;

// The index of the keyword, registered on first use. When all 256 exist, an error listing them is
// reported and 255 is returned.
int RegisterShaderKeyword(const core::string& name);
// The name of a registered index; "" for one that is not.
core::string GetShaderKeywordName(int index);

struct ShaderKeywordSet
{
    std::uint64_t words[kMaxShaderKeywords / 64] = {0, 0, 0, 0};

    void Enable(int index) { words[index >> 6] |= std::uint64_t(1) << (index & 63); }
    void Disable(int index) { words[index >> 6] &= ~(std::uint64_t(1) << (index & 63)); }
    bool IsEnabled(int index) const { return (words[index >> 6] >> (index & 63)) & 1; }
    void Reset() { words[0] = words[1] = words[2] = words[3] = 0; }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
               words[3] == other.words[3];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }

    // Clears the set, then sets the bit of every space-separated name (registering new names).
    void FromString(const core::string& names);
    void ToString(core::string& out) const;
    void GetNames(dynamic_array<core::string>& out) const;
};
