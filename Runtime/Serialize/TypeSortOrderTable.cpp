#include "Runtime/Serialize/TypeSortOrderTable.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"

namespace
{
TypeSortOrderTable s_Table;
ScriptExecutionOrderFunction* s_ExecutionOrder = nullptr;

bool IsNumbered(const TypeInfo* type)
{
    return type != nullptr && type->typeIndex < RuntimeTypeArray::kMaxRuntimeTypes;
}

std::int32_t ExecutionOrderOfInstanceID(InstanceID id)
{
    Object* object = id != 0 ? InstanceIDToObject(id, false) : nullptr;
    return object != nullptr ? s_Table.GetSecondaryOrder(id, object->GetTypeInfo()) : 0;
}
} // namespace

TypeSortOrderTable& GetTypeSortOrderTable()
{
    return s_Table;
}

void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction* function)
{
    s_ExecutionOrder = function;
}

std::int32_t TypeSortOrderTable::GetBucket(const TypeInfo* type) const
{
    return IsNumbered(type) ? m_Entries[type->typeIndex].bucket : kNoBucketOverride;
}

std::int32_t TypeSortOrderTable::GetSecondaryOrder(InstanceID id, const TypeInfo* type) const
{
    if (id != 0)
    {
        const TypeInfo* behaviour = FindTypeByName("MonoBehaviour");
        Object* object = behaviour != nullptr ? InstanceIDToObject(id, false) : nullptr;
        if (object != nullptr && object->GetTypeInfo()->IsDerivedFrom(behaviour))
            return s_ExecutionOrder != nullptr ? s_ExecutionOrder(*object) : 0;
    }
    return IsNumbered(type) ? m_Entries[type->typeIndex].secondaryOrder : 0;
}

void TypeSortOrderTable::SetOrder(const TypeInfo* type, std::int32_t bucket, std::int32_t secondaryOrder)
{
    if (!IsNumbered(type))
        return;
    m_Entries[type->typeIndex].bucket = bucket;
    m_Entries[type->typeIndex].secondaryOrder = secondaryOrder;
}

void TypeSortOrderTable::Reset()
{
    for (Entry& entry : m_Entries)
        entry = Entry();
}

bool CompareInstanceIDsByExecutionOrder(InstanceID a, InstanceID b)
{
    return ExecutionOrderOfInstanceID(a) < ExecutionOrderOfInstanceID(b);
}
