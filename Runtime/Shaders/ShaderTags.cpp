#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
const char* const kWellKnownTags[] = {
    "<invalid>", "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM", "true",
    "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
    "RenderType", "DisableBatching", "LodFading", "RenderPipeline",
    // The light modes of the pass types, in pass-type order (some find the ids above).
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD", "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED"};

bool EqualIgnoringAsciiCase(const core::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

struct TagTable
{
    Mutex mutex;
    dynamic_array<core::string> texts{kMemShader};

    // Caller holds the mutex. -1 when the text could not be stored.
    int FindOrAdd(const core::string& text)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            if (EqualIgnoringAsciiCase(text, texts[i].c_str()))
                return static_cast<int>(i);
        if (!texts.push_back(core::string(text.c_str(), kMemShader)))
            return -1;
        return static_cast<int>(texts.size() - 1);
    }
};

// Lives to process exit so late callers never meet a freed table.
TagTable* GetTagTable()
{
    static TagTable* table = []()
    {
        TagTable* made = MOXEL_NEW(TagTable, kMemShader);
        if (made != nullptr)
            for (const char* text : kWellKnownTags)
                made->FindOrAdd(core::string(text, kMemShader));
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
    if (table == nullptr)
        return 0;
    Mutex::AutoLock lock(table->mutex);
    const int id = table->FindOrAdd(text);
    return id < 0 ? 0 : id;
}

core::string ShaderTagIDToName(int id)
{
    if (id == 0)
        return core::string(kMemString);
    TagTable* table = GetTagTable();
    if (table != nullptr)
    {
        Mutex::AutoLock lock(table->mutex);
        if (id > 0 && static_cast<size_t>(id) < table->texts.size())
            return core::string(table->texts[id].c_str(), kMemString);
    }
    return core::string("<unknown tag>", kMemString);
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
