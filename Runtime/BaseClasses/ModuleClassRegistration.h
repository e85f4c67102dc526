#pragma once
// The registration of a class that a module (not the core) defines: its record is filled from the
// class itself (base, size, abstract or sealed, factory) and handed to the type registry. Modules
// call it from their run-once registration step; without a registry (tools, tests that register
// nothing) it does nothing.

#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

template <class T>
void RegisterModuleObjectClass(TypeInfo* storage, const char* name, ClassID classID,
                               ClassHookFunction* initializeHook = nullptr)
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    constexpr bool isAbstract = std::is_abstract_v<T>;
    TypeRegistrationRecord record;
    record.base = TypeOf<typename T::Super>();
    if constexpr (isAbstract)
        record.factory = &ProduceNoObject;
    else
        record.factory = &ProduceClassObject<T>;
    record.name = name;
    record.classID = classID;
    record.size = static_cast<std::int32_t>(sizeof(T));
    record.isAbstract = isAbstract;
    record.isSealed = !isAbstract;
    record.initializeHook = initializeHook;
    record.storage = storage;
    registry->RegisterClass(&record);
}
