#pragma once
// FastPropertyName: a shader property name as the integer id that material, shader and property
// block code take. Init interns the name: equal names get the same id for the life of the process,
// ids counting up from 0 in order of first use; "<noninit>" gives -1. Any thread: the name table
// sits behind one mutex. The table lives from first use to process exit and is never freed, so no
// order of static destruction can leave a late caller with a freed table.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"

struct FastPropertyName
{
    int index = -1;

    void Init(const char* name);
    bool IsValid() const { return index >= 0; }
};

namespace fastpropertynames
{
struct NameTable
{
    Mutex mutex;
    dynamic_array<core::string> names{kMemShader};
};

// Null when the table's memory could not be had.
inline NameTable* GetNameTable()
{
    static NameTable* table = MOXEL_NEW(NameTable, kMemShader);
    return table;
}
} // namespace fastpropertynames

inline void FastPropertyName::Init(const char* name)
{
    if (name == nullptr || std::strcmp(name, "<noninit>") == 0)
    {
        index = -1;
        return;
    }
    fastpropertynames::NameTable* tablePointer = fastpropertynames::GetNameTable();
    if (tablePointer == nullptr)
    {
        index = -1;
        return;
    }
    fastpropertynames::NameTable& table = *tablePointer;
    Mutex::AutoLock lock(table.mutex);
    for (std::size_t i = 0; i < table.names.size(); ++i)
    {
        if (std::strcmp(table.names[i].c_str(), name) == 0)
        {
            index = static_cast<int>(i);
            return;
        }
    }
    // A name the table cannot take stays without an id rather than sharing another name's.
    index =
        table.names.push_back(core::string(name, kMemShader)) ? static_cast<int>(table.names.size() - 1) : -1;
}
