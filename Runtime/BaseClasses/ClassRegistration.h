#pragma once
// How engine classes join the type registry. A class declares its record with
// MOXEL_DECLARE_OBJECT_CLASS in its body, defines its TypeInfo storage and a static RegisterClass
// that fills a TypeRegistrationRecord (factory, flags, hooks) and hands it to the registry.
// RegisterAllClasses runs once at engine initialisation, on the main thread, after the object
// module made the registry and registered Object, and before the type indices are assigned.

#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"

#define MOXEL_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                                      \
public:                                                                                                      \
    typedef BaseName Super;                                                                                  \
    static const TypeInfo* GetClassTypeInfo()                                                                \
    {                                                                                                        \
        return &s_TypeInfo;                                                                                  \
    }                                                                                                        \
    const TypeInfo* GetTypeInfo() const override                                                             \
    {                                                                                                        \
        return &s_TypeInfo;                                                                                  \
    }                                                                                                        \
    static void RegisterClass();                                                                             \
                                                                                                             \
protected:                                                                                                   \
    static TypeInfo s_TypeInfo;                                                                              \
                                                                                                             \
public:

// The factory of a concrete class: the object is allocated with the given label (alignment at
// least 16) and constructed with the label, and with the creation mode when its constructor takes
// one. Null when memory could not be had.
template <class T>
Object* ProduceClassObject(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* memory =
        AllocateWithLabel(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, label, kAllocDefault, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    if constexpr (std::is_constructible_v<T, MemLabelIdentifier, ObjectCreationMode>)
        return new (memory) T(label, mode);
    else
        return new (memory) T(label);
}

// The factory of an abstract class.
inline Object* ProduceNoObject(MemLabelIdentifier, ObjectCreationMode)
{
    return nullptr;
}

// The twelve plain value types that serialized data and messages name, ClassIDs from 100000.
void RegisterNonObjectTypes();
// The non-object types, then each core class in the engine's fixed registration order.
void RegisterAllClasses();
