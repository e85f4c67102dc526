#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstring>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "MOXEL_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "MOXEL_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct KeywordRegistry
{
    ReadWriteSpinLock lock;
    // Keys are the registry's copies; names[i] is the copy of the keyword with index i, so a name
    // is found by index without walking the map.
    std::map<const char*, int, NameLess, stl_allocator<std::pair<const char* const, int>, kMemShader>>
        indices;
    const char* names[kMaxShaderKeywords] = {};
    int count = 0;
};

char* CopyName(const char* name, size_t length)
{
    char* copy = static_cast<char*>(AllocateWithLabel(length + 1, kDefaultMemoryAlignment, kMemShader,
                                                      kAllocDefault, __FILE__, __LINE__));
    if (copy != nullptr)
    {
        std::memcpy(copy, name, length);
        copy[length] = '\0';
    }
    return copy;
}

// The text of the overflow error; the caller holds the read lock. Registered names in name order.
core::string OverflowMessage(const KeywordRegistry& registry, const char* rejected)
{
    core::string message = FormatString(
        "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will "
        "have to delete some shaders or make them use less keywords.\nKeywords used in project now:",
        kMaxShaderKeywords, rejected);
    for (const auto& entry : registry.indices)
    {
        message += " ";
        message += entry.first;
    }
    return message;
}

int Register(KeywordRegistry& registry, const char* name, size_t length)
{
    core::string overflow(kMemTempAlloc);
    registry.lock.ReadLock();
    auto found = registry.indices.find(name);
    if (found != registry.indices.end())
    {
        const int index = found->second;
        registry.lock.ReadUnlock();
        return index;
    }
    const bool full = registry.count >= kMaxShaderKeywords;
    if (full)
        overflow = OverflowMessage(registry, name);
    registry.lock.ReadUnlock();

    if (!full)
    {
        char* copy = CopyName(name, length);
        if (copy == nullptr)
            return kInvalidShaderKeyword;
        registry.lock.WriteLock();
        found = registry.indices.find(name);
        if (found != registry.indices.end())
        {
            const int index = found->second;
            registry.lock.WriteUnlock();
            FreeWithLabel(copy, kMemShader);
            return index;
        }
        if (registry.count < kMaxShaderKeywords)
        {
            const int index = registry.count;
            registry.indices.emplace(copy, index);
            registry.names[index] = copy;
            registry.count = index + 1;
            registry.lock.WriteUnlock();
            return index;
        }
        // Filled up by other threads meanwhile.
        registry.lock.WriteUnlock();
        FreeWithLabel(copy, kMemShader);
        registry.lock.ReadLock();
        overflow = OverflowMessage(registry, name);
        registry.lock.ReadUnlock();
    }
    // Logged with no lock held: a log callback may well register a keyword itself.
    LogMessageOnce(overflow, kLogModeError, 0);
    return kInvalidShaderKeyword;
}

// Lives to process exit so late callers never meet a freed registry. Its first use registers the
// built-in keywords, in table order, before any other name can be registered.
KeywordRegistry* GetKeywordRegistry()
{
    static KeywordRegistry* registry = []()
    {
        KeywordRegistry* made = MOXEL_NEW(KeywordRegistry, kMemShader);
        if (made != nullptr)
            for (const char* name : kBuiltinKeywords)
                Register(*made, name, std::strlen(name));
        return made;
    }();
    return registry;
}
} // namespace

int RegisterShaderKeyword(const core::string& name)
{
    KeywordRegistry* registry = GetKeywordRegistry();
    if (registry == nullptr)
        return kInvalidShaderKeyword;
    return Register(*registry, name.c_str(), name.size());
}

core::string GetShaderKeywordName(int index)
{
    KeywordRegistry* registry = GetKeywordRegistry();
    if (registry != nullptr && index >= 0 && index < kMaxShaderKeywords)
    {
        registry->lock.ReadLock();
        const char* name = index < registry->count ? registry->names[index] : nullptr;
        registry->lock.ReadUnlock();
        // Names are never freed, so the copy may be taken outside the lock.
        if (name != nullptr)
            return core::string(name, kMemString);
    }
    return core::string(kMemString);
}

void ShaderKeywordSet::FromString(const core::string& names)
{
    Reset();
    size_t start = 0;
    while (start < names.size())
    {
        while (start < names.size() && names[start] == ' ')
            ++start;
        size_t end = start;
        while (end < names.size() && names[end] != ' ')
            ++end;
        if (end > start)
            Enable(RegisterShaderKeyword(core::string(names.c_str() + start, end - start, kMemTempAlloc)));
        start = end;
    }
}

void ShaderKeywordSet::ToString(core::string& out) const
{
    out.clear();
    for (int i = 0; i < kMaxShaderKeywords; ++i)
    {
        if (!IsEnabled(i))
            continue;
        if (!out.empty())
            out += " ";
        out += GetShaderKeywordName(i);
    }
}

void ShaderKeywordSet::GetNames(dynamic_array<core::string>& out) const
{
    out.clear();
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (IsEnabled(i))
            out.push_back(GetShaderKeywordName(i));
}
