#include "Runtime/Serialize/RenamedFields.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RenamedFieldMap* s_RenamedFields = nullptr;

void InitializeRenamedFieldsEntry(void*)
{
    InitializeRenamedFieldMap();
}

void CleanupRenamedFieldsEntry(void*)
{
    CleanupRenamedFieldMap();
}

RegisterRuntimeInitializeAndCleanup s_RenamedFieldsEntry(&InitializeRenamedFieldsEntry,
                                                         &CleanupRenamedFieldsEntry);
} // namespace

const RenamedFieldMap* GetRenamedFieldMap()
{
    return s_RenamedFields;
}

void InitializeRenamedFieldMap()
{
    if (s_RenamedFields == nullptr)
        s_RenamedFields = MOXEL_NEW(RenamedFieldMap, kMemSerialization);
}

void CleanupRenamedFieldMap()
{
    MOXEL_DELETE(s_RenamedFields, kMemSerialization);
    s_RenamedFields = nullptr;
}

void RegisterRenamedField(const char* typeName, const char* oldName, const char* newName)
{
    InitializeRenamedFieldMap();
    if (s_RenamedFields == nullptr || typeName == nullptr || oldName == nullptr || newName == nullptr)
        return;
    (*s_RenamedFields)[RenamedFieldKey(typeName, newName)].insert(oldName);
}

bool RegisterRenamedFieldForDerivedClasses(const char* baseClassName, const char* oldName,
                                           const char* newName)
{
    const TypeInfo* base = baseClassName != nullptr ? FindTypeByName(baseClassName, 0) : nullptr;
    if (base == nullptr)
    {
        ErrorString(
            FormatString("Cannot register the renamed field '%s' of class '%s': no class of that name is "
                         "registered.",
                         newName != nullptr ? newName : "", baseClassName != nullptr ? baseClassName : "")
                .c_str());
        return false;
    }
    dynamic_array<const TypeInfo*> classes(kMemTempAlloc);
    FindAllDerivedClasses(base, classes, 1);
    for (const TypeInfo* type : classes)
        RegisterRenamedField(type->name, oldName, newName);
    return true;
}

const RenamedFieldSet* FindRenamedFieldSet(const RenamedFieldMap* table, const char* typeName,
                                           const char* newName)
{
    if (table == nullptr || typeName == nullptr || newName == nullptr)
        return nullptr;
    const auto found = table->find(RenamedFieldKey(typeName, newName));
    return found != table->end() ? &found->second : nullptr;
}
