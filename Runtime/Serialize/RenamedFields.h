#pragma once
// The table of renamed serialized fields: for a (type name, current field name) pair, the set of
// old names under which the field may be stored. The safe reader consults it when a field is not
// stored under its current name. The table refers to the registered texts without copying them:
// registrations pass texts that live for the whole run. It is filled on the main thread during
// start-up (each module for its own classes) and only read afterwards, from any thread.

#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/STLAllocator.h"

struct SerializedNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys compare byte-wise, type name first.
struct SerializedNamePairLess
{
    bool operator()(const std::pair<const char*, const char*>& a,
                    const std::pair<const char*, const char*>& b) const
    {
        const int first = std::strcmp(a.first, b.first);
        return first != 0 ? first < 0 : std::strcmp(a.second, b.second) < 0;
    }
};

using RenamedFieldSet =
    std::set<const char*, SerializedNameLess, stl_allocator<const char*, kMemSerialization>>;
using RenamedFieldKey = std::pair<const char*, const char*>;
using RenamedFieldMap =
    std::map<RenamedFieldKey, RenamedFieldSet, SerializedNamePairLess,
             stl_allocator<std::pair<const RenamedFieldKey, RenamedFieldSet>, kMemSerialization>>;

// The process-wide table; null before InitializeRenamedFieldMap and after CleanupRenamedFieldMap.
// The run-time initialisation entries of this file call both; registering before it creates it.
const RenamedFieldMap* GetRenamedFieldMap();
void InitializeRenamedFieldMap();
void CleanupRenamedFieldMap();

// Adds oldName to the set of (typeName, newName); an old name already there is not added twice.
void RegisterRenamedField(const char* typeName, const char* oldName, const char* newName);
// The same for the registered class named baseClassName (exact name) and every non-abstract class
// derived from it. False, with an error, when no class of that name is registered.
bool RegisterRenamedFieldForDerivedClasses(const char* baseClassName, const char* oldName,
                                           const char* newName);

// The old names of (typeName, newName) in table, or null (also for a null table).
const RenamedFieldSet* FindRenamedFieldSet(const RenamedFieldMap* table, const char* typeName,
                                           const char* newName);
