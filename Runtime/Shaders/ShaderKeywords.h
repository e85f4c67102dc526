#pragma once
// Shader keywords: the process-wide registry gives each keyword name an index 0-255 on first use,
// the built-in keywords below first so that their indices are fixed; names are case-sensitive. A
// ShaderKeywordSet is 256 bits, one per index. The string forms list the names of the set bits in
// index order joined by single spaces. The registry may be used from any thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

constexpr int kMaxShaderKeywords = 256;
// What registering gives once all 256 indices are taken: no keyword, so no set takes its bit.
constexpr int kInvalidShaderKeyword = -1;

// "SPOT" (0) to "EDITOR_VISUALIZATION" (31): registered before any other keyword.
constexpr int kBuiltinShaderKeywordCount = 32;

// The index of the keyword, registered on first use. When all 256 exist, an error naming the
// keyword and listing the registered ones is logged once per text (after the registry's lock is
// released, so a log callback may register keywords) and kInvalidShaderKeyword is returned.
int RegisterShaderKeyword(const core::string& name);
// The name of a registered index; "" for one that is not.
core::string GetShaderKeywordName(int index);

struct ShaderKeywordSet
{
    std::uint64_t words[kMaxShaderKeywords / 64] = {0, 0, 0, 0};

    // An index outside 0-255 (kInvalidShaderKeyword) is no keyword: nothing is set or cleared,
    // and it is never enabled.
    void Enable(int index)
    {
        if (IsKeywordIndex(index))
            words[index >> 6] |= std::uint64_t(1) << (index & 63);
    }
    void Disable(int index)
    {
        if (IsKeywordIndex(index))
            words[index >> 6] &= ~(std::uint64_t(1) << (index & 63));
    }
    bool IsEnabled(int index) const
    {
        return IsKeywordIndex(index) && ((words[index >> 6] >> (index & 63)) & 1);
    }
    void Reset() { words[0] = words[1] = words[2] = words[3] = 0; }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
               words[3] == other.words[3];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }

    // Clears the set, then sets the bit of every name between spaces (only 0x20 separates; new
    // names are registered).
    void FromString(const core::string& names);
    void ToString(core::string& out) const;
    void GetNames(dynamic_array<core::string>& out) const;

private:
    static bool IsKeywordIndex(int index) { return index >= 0 && index < kMaxShaderKeywords; }
};
