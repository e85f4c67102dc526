#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"

namespace
{
const char* const kWellKnownTags[] = {
    "<invalid>",     "LIGHTMODE",      "SHADOWCASTER",         "SHADOWCOLLECTOR",
    "Vertex",        "VertexLM",       "VertexLMRGBM",         "true",
    "QUEUE",         "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR",
    "SHADOWSUPPORT", "PASSFLAGS",      "RenderType",           "DisableBatching",
    "LodFading",     "RenderPipeline"};

// The light modes of the pass types, in pass-type order; some find the well-known ids above.
const char* const kPassTypeLightModes[kPassTypeCount] = {
    "ALWAYS",     "VERTEX",      "VERTEXLM",      "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",  "SHADOWCASTER", "SHADOWCOLLECTOR",
    "DEFERRED",   "META",        "MOTIONVECTORS", "NEVEREXECUTED"};

unsigned char FoldAsciiCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Byte order with A-Z folded to lower case, so texts differing only in ASCII case are one key.
struct TextLessIgnoringCase
{
    bool operator()(const char* a, const char* b) const
    {
        for (;; ++a, ++b)
        {
            const unsigned char x = FoldAsciiCase(static_cast<unsigned char>(*a));
            const unsigned char y = FoldAsciiCase(static_cast<unsigned char>(*b));
            if (x != y || x == 0)
                return x < y;
        }
    }
};

struct TagTable
{
    ReadWriteSpinLock lock;
    // Keys are the table's copies in the form first registered; texts[id] is the copy with that id.
    std::map<const char*, int, TextLessIgnoringCase,
             stl_allocator<std::pair<const char* const, int>, kMemShader>>
        ids;
    dynamic_array<const char*> texts{kMemShader};
};

char* CopyText(const core::string& text)
{
    char* copy = static_cast<char*>(AllocateWithLabel(text.size() + 1, kDefaultMemoryAlignment, kMemShader,
                                                      kAllocDefault, __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// 0 when the text could not be stored.
int Register(TagTable& table, const core::string& text)
{
    table.lock.ReadLock();
    auto found = table.ids.find(text.c_str());
    if (found != table.ids.end())
    {
        const int id = found->second;
        table.lock.ReadUnlock();
        return id;
    }
    table.lock.ReadUnlock();

    char* copy = CopyText(text);
    if (copy == nullptr)
        return 0;
    table.lock.WriteLock();
    found = table.ids.find(copy);
    if (found != table.ids.end())
    {
        const int id = found->second;
        table.lock.WriteUnlock();
        FreeWithLabel(copy, kMemShader);
        return id;
    }
    const int id = static_cast<int>(table.texts.size());
    if (!table.texts.push_back(copy))
    {
        table.lock.WriteUnlock();
        FreeWithLabel(copy, kMemShader);
        return 0;
    }
    table.ids.emplace(copy, id);
    table.lock.WriteUnlock();
    return id;
}

int s_PassTypeLightModeTags[kPassTypeCount] = {};

// Lives to process exit so late callers never meet a freed table. Its first use registers the
// well-known texts, then the pass types' light modes, so all their ids are fixed.
TagTable* GetTagTable()
{
    static TagTable* table = []()
    {
        TagTable* made = MOXEL_NEW(TagTable, kMemShader);
        if (made == nullptr)
            return made;
        for (const char* text : kWellKnownTags)
            Register(*made, core::string(text, kMemTempAlloc));
        for (int type = 0; type < kPassTypeCount; ++type)
            s_PassTypeLightModeTags[type] =
                Register(*made, core::string(kPassTypeLightModes[type], kMemTempAlloc));
        return made;
    }();
    return table;
}
} // namespace

int ShaderTagNameToID(const core::string& text)
{
    if (text.empty())
        return 0;
    TagTable* table = GetTagTable();
    return table != nullptr ? Register(*table, text) : 0;
}

core::string ShaderTagIDToName(int id)
{
    if (id == 0)
        return core::string(kMemString);
    TagTable* table = GetTagTable();
    if (table != nullptr)
    {
        table->lock.ReadLock();
        const char* text =
            id > 0 && static_cast<size_t>(id) < table->texts.size() ? table->texts[id] : nullptr;
        table->lock.ReadUnlock();
        // Texts are never freed, so the copy may be taken outside the lock.
        if (text != nullptr)
            return core::string(text, kMemString);
    }
    return core::string("<unknown tag>", kMemString);
}

int GetPassTypeLightModeTag(int passType)
{
    if (passType < 0 || passType >= kPassTypeCount || GetTagTable() == nullptr)
        return 0;
    return s_PassTypeLightModeTags[passType];
}

namespace
{
// Engine strings order bytes as unsigned values, the shorter name first on a common prefix.
bool NameLess(const ShaderTagText& a, const ShaderTagText& b)
{
    return a.first < b.first;
}
} // namespace

int FindShaderTagValue(const ShaderTagIDMap& tags, int tagName)
{
    for (const std::pair<int, int>& tag : tags)
        if (tag.first == tagName)
            return tag.second;
    return 0;
}

void AddShaderTagTexts(dynamic_array<ShaderTagText>& texts, ShaderTagIDMap& tags)
{
    std::stable_sort(texts.begin(), texts.end(), &NameLess);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        if (i > 0 && texts[i].first == texts[i - 1].first)
            continue;
        const int name = ShaderTagNameToID(texts[i].first);
        std::pair<int, int>* entry =
            std::lower_bound(tags.begin(), tags.end(), name,
                             [](const std::pair<int, int>& tag, int id) { return tag.first < id; });
        if (entry == tags.end() || entry->first != name)
            entry = tags.insert(entry, std::pair<int, int>(name, 0));
        if (entry != nullptr)
            entry->second = ShaderTagNameToID(texts[i].second);
    }
}

void GetShaderTagTexts(const ShaderTagIDMap& tags, dynamic_array<ShaderTagText>& out)
{
    out.clear();
    for (const std::pair<int, int>& tag : tags)
        out.push_back(ShaderTagText(ShaderTagIDToName(tag.first), ShaderTagIDToName(tag.second)));
    std::stable_sort(out.begin(), out.end(), &NameLess);
}
