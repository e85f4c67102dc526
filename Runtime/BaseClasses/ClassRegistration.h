#pragma once
// How engine classes join the type registry. A class declares its record with
// MOXEL_DECLARE_OBJECT_CLASS in its body, defines its TypeInfo storage and a static RegisterClass
// that fills a TypeRegistrationRecord (factory, flags, hooks) and hands it to the registry.
// A core class whose stable record was made before its body existed (CoreClasses.h) declares
// itself with MOXEL_DECLARE_CORE_OBJECT_CLASS instead and attaches its factory to that record.
// RegisterAllClasses runs once at engine initialisation, on the main thread, after the object
// module made the registry and registered Object, and before the type indices are assigned.

#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CoreClasses.h"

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

// The same for a core class: its record is the stable one of its ClassID, and the class attaches
// its factory with AttachCoreClassFactory.
#define MOXEL_DECLARE_CORE_OBJECT_CLASS(ClassName, BaseName, kClassID)                                       \
public:                                                                                                      \
    typedef BaseName Super;                                                                                  \
    static const TypeInfo* GetClassTypeInfo()                                                                \
    {                                                                                                        \
        static const TypeInfo* const s_CoreType = GetCoreClassType(kClassID);                                \
        return s_CoreType;                                                                                   \
    }                                                                                                        \
    const TypeInfo* GetTypeInfo() const override                                                             \
    {                                                                                                        \
        return GetClassTypeInfo();                                                                           \
    }                                                                                                        \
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
// The record of one of those types by ClassID (100000 "int" ... 100011 "void"), or null. The
// record exists before main, so message identifiers registered by static constructors can name it
// as their parameter type; it is filled in when RegisterNonObjectTypes runs.
const TypeInfo* GetNonObjectType(ClassID classID);
// The step that registers the engine's modules (their classes and callbacks) once the core
// classes are in: InitializeModulesOnce, which lives above the object model and is installed by
// the player. Null uninstalls; without a step RegisterAllClasses registers the core alone.
struct CallbackRegistry;
typedef void ModuleInitializationStep(CallbackRegistry& registry);
void SetModuleInitializationStep(ModuleInitializationStep* step);

// The non-object types, then each core class in the engine's fixed registration order, then the
// modules through the installed step with the process-wide callback registry.
void RegisterAllClasses();
