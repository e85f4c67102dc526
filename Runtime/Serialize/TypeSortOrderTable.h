#pragma once
// The per-class awake order overrides the loaded-object awake queue consults: for each numbered
// class a bucket (16 means "use the queue's own class tests") and a secondary order that orders
// the script-behaviour bucket. Every class starts at {16, 0}; only modules change entries, on the
// main thread during start-up. The execution order of a behaviour's script comes from the
// scripting host, which installs the lookup; without it every behaviour has order 0.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

class Object;

typedef std::int32_t ScriptExecutionOrderFunction(Object& behaviour);

class TypeSortOrderTable
{
public:
    static constexpr std::int32_t kNoBucketOverride = 16;

    // kNoBucketOverride for classes without an override and for unnumbered classes.
    std::int32_t GetBucket(const TypeInfo* type) const;
    // For a non-zero ID whose object (live, else loaded) derives from MonoBehaviour: its script's
    // execution order. Otherwise the class's secondary order.
    std::int32_t GetSecondaryOrder(InstanceID id, const TypeInfo* type) const;
    // Ignored for unnumbered classes.
    void SetOrder(const TypeInfo* type, std::int32_t bucket, std::int32_t secondaryOrder);
    // Every class back to {16, 0}.
    void Reset();

private:
    struct Entry
    {
        std::int32_t bucket = kNoBucketOverride;
        std::int32_t secondaryOrder = 0;
    };
    Entry m_Entries[RuntimeTypeArray::kMaxRuntimeTypes];
};

TypeSortOrderTable& GetTypeSortOrderTable();
// a before b by execution order: a behaviour's script order, any other object's class order, 0 for
// ID 0 and for an ID that names no object (live, else loaded). No tie-break: meant for a stable
// sort, which keeps objects of equal order as given.
bool CompareInstanceIDsByExecutionOrder(InstanceID a, InstanceID b);
// Null uninstalls.
void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction* function);
