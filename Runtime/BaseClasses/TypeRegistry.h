#pragma once
// The engine's run-time type system. Each class (and each plain value type named in serialized
// data) is described by one statically allocated TypeInfo that its registration fills from a
// TypeRegistrationRecord. After all classes registered, AssignTypeIndices numbers the class tree
// depth first with siblings in strcmp order, so "S is T or derives from T" is one unsigned
// subtraction and comparison. Registration, numbering and the class hooks run on the main thread
// during start-up and shutdown; afterwards lookups take no lock and may run on any thread. Only the
// placeholder records for unknown class IDs are made later, under the registry's lock.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Object;
struct TypeInfo;

typedef Object* (*ObjectFactoryFunction)(MemLabelIdentifier label, ObjectCreationMode mode);
typedef void ClassHookFunction();

struct TypeAttribute
{
    const TypeInfo* attributeType;
    const void* value;
};

constexpr std::uint32_t kUndefinedTypeIndex = 0x80000000u;
constexpr const char* kUnregisteredTypeName = "[UNREGISTERED]";

// Before its class registers, a TypeInfo holds this unregistered image, so it is always readable.
struct TypeInfo
{
    const TypeInfo* base = nullptr;
    ObjectFactoryFunction factory = nullptr;
    const char* name = kUnregisteredTypeName;
    const char* namespaceName = "";
    ClassID classID = -1;
    std::int32_t size = -1;
    std::uint32_t typeIndex = kUndefinedTypeIndex;
    std::uint32_t descendantCount = 0;
    bool isAbstract = false;
    bool isSealed = false;
    bool reservedFlag = false;
    bool isStripped = false;
    const TypeAttribute* attributes = nullptr;
    std::uint64_t attributeCount = 0;

    // Whether this class is other or derives from it; false whenever this class is unnumbered.
    bool IsDerivedFrom(const TypeInfo* other) const
    {
        return typeIndex - other->typeIndex < other->descendantCount;
    }
    // The same test for a type index cached elsewhere (an object's header).
    static bool IsTypeIndexDerivedFrom(std::uint32_t index, const TypeInfo* other)
    {
        return index - other->typeIndex < other->descendantCount;
    }
};

// One per class: the constant description plus where it goes and the class's three hooks. The
// registration function stores the factory, attributes and hooks right before RegisterClass.
struct TypeRegistrationRecord : TypeInfo
{
    TypeInfo* storage = nullptr;
    ClassHookFunction* initializeHook = nullptr;
    ClassHookFunction* postInitializeHook = nullptr;
    ClassHookFunction* cleanupHook = nullptr;
};

// Entry i is the class whose typeIndex is i, for i below count.
struct RuntimeTypeArray
{
    static constexpr std::uint32_t kMaxRuntimeTypes = 1024;
    std::uint32_t count;
    const TypeInfo* types[kMaxRuntimeTypes];
};

const RuntimeTypeArray& GetRuntimeTypes();

class TypeRegistry;

// The process-wide registry; null before CreateTypeRegistry and after DestroyTypeRegistry.
// Creation is false when memory could not be had (reported).
bool CreateTypeRegistry();
void DestroyTypeRegistry();
TypeRegistry* GetTypeRegistry();

class TypeRegistry
{
public:
    // Reports a class ID that another class already holds, then registers anyway: the later class
    // replaces the earlier one in the class-ID map.
    void RegisterClass(TypeRegistrationRecord* record);
    // A class known by ClassID only: not by name, never numbered, no factory.
    void RegisterTypeStub(ClassID classID, TypeInfo* storage, const char* name, const char* nameSpace);
    // A plain value type: no base or factory, size 0, found by ClassID and name, numbered as a root.
    void RegisterNonObjectType(ClassID classID, TypeInfo* storage, const char* name, const char* nameSpace);
    // Reserves a ClassID for a name so a class registering under it later is reported.
    void RegisterClassIDName(ClassID classID, const char* name);

    // Numbers the class tree; run once after every class registered. False, with an error
    // reported, when a class's base never registered (that class and its descendants stay
    // unnumbered) or when more classes are numbered than the runtime type array holds.
    bool AssignTypeIndices();

    // The class hooks: initialise and post-initialise by ascending ClassID, clean-up descending.
    void InitializeAllClasses();
    void PostInitializeAllClasses();
    void CleanupAllClasses();

    // Appends the ClassIDs of the class and its descendants in numbering order; nothing when the
    // ClassID is not registered.
    void FindAllDerivedClassIDs(ClassID classID, dynamic_array<ClassID>& out, bool skipAbstract) const;

    const TypeInfo* FindTypeByName(const char* name, int mode) const;
    const TypeInfo* FindTypeByClassID(ClassID classID) const;
    const TypeInfo* GetUnregisteredTypeForClassID(ClassID classID);

    struct Data;
    explicit TypeRegistry(Data* data) : m_Data(data) {}

private:
    friend void DestroyTypeRegistry();
    void ReportClassIDConflict(ClassID classID, const char* name) const;
    bool AddTypeToTree(const TypeInfo* type, void* tree);

    Data* m_Data;
};

// Mode 1 compares names case-insensitively (A-Z only), any other mode exactly.
const TypeInfo* FindTypeByName(const char* name, int mode = 0);
// Registered classes only.
const TypeInfo* FindTypeByClassID(ClassID classID);
// A placeholder record naming a ClassID that no class registered; the same record on every call.
const TypeInfo* GetUnregisteredTypeForClassID(ClassID classID);
// Appends base and all its descendants in numbering order; mode 1 leaves out abstract classes.
void FindAllDerivedClasses(const TypeInfo* base, dynamic_array<const TypeInfo*>& out, int mode);
