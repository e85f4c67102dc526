#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct KeywordTable
{
    Mutex mutex;
    dynamic_array<core::string> names{kMemShader};
};

// Lives to process exit so late callers never meet a freed table.
KeywordTable* GetKeywordTable()
{
    static KeywordTable* table = MOXEL_NEW(KeywordTable, kMemShader);
    return table;
}
} // namespace

int RegisterShaderKeyword(const core::string& name)
{
    KeywordTable* table = GetKeywordTable();
    if (table == nullptr)
        return kMaxShaderKeywords - 1;
    core::string list(kMemTempAlloc);
    {
        Mutex::AutoLock lock(table->mutex);
        for (size_t i = 0; i < table->names.size(); ++i)
            if (table->names[i] == name)
                return static_cast<int>(i);
        if (table->names.size() < static_cast<size_t>(kMaxShaderKeywords) &&
            table->names.push_back(core::string(name.c_str(), name.size(), kMemShader)))
            return static_cast<int>(table->names.size() - 1);
        for (size_t i = 0; i < table->names.size(); ++i)
        {
            list += " ";
            list += table->names[i];
        }
    }
    const core::string message =
        FormatString("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will "
                     "have to delete "
                     "some shaders or make them use less keywords.\nKeywords used in project now:%s",
                     kMaxShaderKeywords, name.c_str(), list.c_str());
    ErrorString(message.c_str());
    return kMaxShaderKeywords - 1;
}

core::string GetShaderKeywordName(int index)
{
    KeywordTable* table = GetKeywordTable();
    if (table != nullptr)
    {
        Mutex::AutoLock lock(table->mutex);
        if (index >= 0 && static_cast<size_t>(index) < table->names.size())
            return core::string(table->names[index].c_str(), kMemString);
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
