#include "Runtime/BaseClasses/TypeRegistry.h"

#include <cstring>
#include <functional>
#include <sparsehash/dense_hash_map>
#include <utility>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/LabelledHashAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ReadWriteLock.h"

namespace
{
struct ClassIDHash
{
    size_t operator()(ClassID classID) const { return InstanceIdHash(static_cast<std::uint32_t>(classID)); }
};

// 32-bit FNV-1a over the bytes of the name.
struct TypeNameHash
{
    size_t operator()(const char* name) const
    {
        std::uint32_t hash = 0x811c9dc5u;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
            hash = (hash ^ *p) * 16777619u;
        return hash;
    }
};

// The empty key is the null pointer, so equality must accept it on either side.
struct TypeNameEqual
{
    bool operator()(const char* a, const char* b) const
    {
        if (a == b)
            return true;
        if (a == nullptr || b == nullptr)
            return false;
        return std::strcmp(a, b) == 0;
    }
};

template <typename Key, typename Value, typename Hash, typename Equal = std::equal_to<Key>>
using PermanentDenseMap =
    google::dense_hash_map<Key, Value, Hash, Equal,
                           LabelledHashAllocator<std::pair<const Key, Value>, kMemPermanent>>;

struct ClassHooks
{
    ClassID classID;
    ClassHookFunction* initializeHook;
    ClassHookFunction* postInitializeHook;
    ClassHookFunction* cleanupHook;
};

struct ClassHierarchyNode
{
    const TypeInfo* type;
    std::int32_t firstChild;
    std::int32_t nextSibling;
};

RuntimeTypeArray s_RuntimeTypes;
TypeRegistry* s_TypeRegistry = nullptr;

// What GetUnregisteredTypeForClassID gives for -1, the maps' empty key: the unregistered image.
const TypeInfo s_EmptyKeyPlaceholder;
} // namespace

struct TypeRegistry::Data
{
    Data()
    {
        nameToType.set_empty_key(nullptr);
        classIDToType.set_empty_key(-1);
        classIDToName.set_empty_key(-1);
        unregisteredTypes.set_empty_key(-1);
    }

    RuntimeTypeArray* runtimeTypes = &s_RuntimeTypes;
    dynamic_array<ClassHooks> classHooks{kMemBaseObject}; // ascending by ClassID
    PermanentDenseMap<const char*, TypeInfo*, TypeNameHash, TypeNameEqual> nameToType;
    PermanentDenseMap<ClassID, TypeInfo*, ClassIDHash> classIDToType;
    PermanentDenseMap<ClassID, const char*, ClassIDHash> classIDToName;
    ReadWriteLock lock;
    PermanentDenseMap<ClassID, TypeInfo*, ClassIDHash> unregisteredTypes;
};

const RuntimeTypeArray& GetRuntimeTypes()
{
    return s_RuntimeTypes;
}

bool CreateTypeRegistry()
{
    if (s_TypeRegistry != nullptr)
        return true;
    TypeRegistry::Data* data = MOXEL_NEW(TypeRegistry::Data, kMemBaseObject);
    if (data == nullptr)
    {
        ErrorString("The type registry could not be created.");
        return false;
    }
    s_TypeRegistry = MOXEL_NEW(TypeRegistry, kMemBaseObject, data);
    if (s_TypeRegistry == nullptr)
    {
        MOXEL_DELETE(data, kMemBaseObject);
        ErrorString("The type registry could not be created.");
        return false;
    }
    s_RuntimeTypes.count = 0;
    return true;
}

void DestroyTypeRegistry()
{
    if (s_TypeRegistry == nullptr)
        return;
    TypeRegistry::Data* data = s_TypeRegistry->m_Data;
    s_RuntimeTypes.count = 0;
    for (auto& entry : data->unregisteredTypes)
        MOXEL_DELETE(entry.second, kMemBaseObject);
    MOXEL_DELETE(data, kMemBaseObject);
    MOXEL_DELETE(s_TypeRegistry, kMemBaseObject);
    s_TypeRegistry = nullptr;
}

TypeRegistry* GetTypeRegistry()
{
    return s_TypeRegistry;
}

void TypeRegistry::ReportClassIDConflict(ClassID classID, const char* name) const
{
    const char* registered = nullptr;
    auto byType = m_Data->classIDToType.find(classID);
    if (byType != m_Data->classIDToType.end())
        registered = byType->second->name;
    if (registered != nullptr)
    {
        ErrorString(
            FormatString("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the "
                         "conflict.",
                         classID, name, registered)
                .c_str());
    }
    auto byName = m_Data->classIDToName.find(classID);
    if (byName != m_Data->classIDToName.end())
    {
        ErrorString(
            FormatString("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the "
                         "conflict.",
                         classID, name, byName->second)
                .c_str());
    }
}

void TypeRegistry::RegisterClass(TypeRegistrationRecord* record)
{
    // -1 and a null name are the maps' empty keys: entering them would corrupt the maps.
    if (record == nullptr || record->storage == nullptr || record->name == nullptr || record->classID == -1)
    {
        ErrorString("A class registration without storage, name or a valid ClassID was refused.");
        return;
    }
    ReportClassIDConflict(record->classID, record->name);
    TypeInfo* storage = record->storage;
    *storage = static_cast<const TypeInfo&>(*record);
    m_Data->classIDToType[record->classID] = storage;

    if (record->initializeHook != nullptr || record->postInitializeHook != nullptr ||
        record->cleanupHook != nullptr)
    {
        const ClassHooks hooks = {record->classID, record->initializeHook, record->postInitializeHook,
                                  record->cleanupHook};
        dynamic_array<ClassHooks>& list = m_Data->classHooks;
        size_t position = 0;
        while (position < list.size() && list[position].classID < record->classID)
            ++position;
        if (position < list.size() && list[position].classID == record->classID)
            list[position] = hooks;
        else
            list.insert(list.begin() + position, hooks);
    }

    if (!record->isStripped)
        m_Data->nameToType[storage->name] = storage;
}

void TypeRegistry::RegisterTypeStub(ClassID classID, TypeInfo* storage, const char* name,
                                    const char* nameSpace)
{
    TypeRegistrationRecord record;
    record.name = name;
    record.namespaceName = nameSpace;
    record.classID = classID;
    record.size = -1;
    record.isStripped = true;
    record.storage = storage;
    RegisterClass(&record);
}

void TypeRegistry::RegisterNonObjectType(ClassID classID, TypeInfo* storage, const char* name,
                                         const char* nameSpace)
{
    TypeRegistrationRecord record;
    record.name = name;
    record.namespaceName = nameSpace;
    record.classID = classID;
    record.size = 0;
    record.storage = storage;
    RegisterClass(&record);
}

void TypeRegistry::RegisterClassIDName(ClassID classID, const char* name)
{
    if (classID == -1 || name == nullptr)
    {
        ErrorString("A ClassID reservation without a name or a valid ClassID was refused.");
        return;
    }
    ReportClassIDConflict(classID, name);
    m_Data->classIDToName[classID] = name;
}

bool TypeRegistry::AddTypeToTree(const TypeInfo* type, void* treeMemory)
{
    dynamic_array<ClassHierarchyNode>& tree = *static_cast<dynamic_array<ClassHierarchyNode>*>(treeMemory);
    const TypeInfo* base = type->base;
    if (base != nullptr)
    {
        // A base's fields are only trustworthy when it registered in this registry: a TypeInfo
        // left from an earlier registry would carry a stale index.
        auto found =
            base->classID == -1 ? m_Data->classIDToType.end() : m_Data->classIDToType.find(base->classID);
        if (found == m_Data->classIDToType.end() || found->second != base || base->isStripped)
        {
            ErrorString(
                FormatString("Class %s (ClassID %d) derives from a class that is not registered (%s); it "
                             "and its derived classes get no type index.",
                             type->name, type->classID, base->name)
                    .c_str());
            return false;
        }
        if (base->typeIndex == kUndefinedTypeIndex && !AddTypeToTree(base, treeMemory))
            return false;
    }

    TypeInfo* mutableType = const_cast<TypeInfo*>(type);
    const std::int32_t nodeIndex = static_cast<std::int32_t>(tree.size());
    tree.push_back(ClassHierarchyNode{type, -1, -1});
    mutableType->typeIndex = static_cast<std::uint32_t>(nodeIndex);
    if (base == nullptr)
        return true;

    // Keep the base's child list in strcmp order: in front of the first child not less than us.
    std::int32_t* link = &tree[base->typeIndex].firstChild;
    while (*link != -1 && std::strcmp(tree[*link].type->name, type->name) < 0)
        link = &tree[*link].nextSibling;
    tree[nodeIndex].nextSibling = *link;
    *link = nodeIndex;
    return true;
}

namespace
{
std::uint32_t NumberSubtree(dynamic_array<ClassHierarchyNode>& tree, std::int32_t node, std::uint32_t start)
{
    TypeInfo* type = const_cast<TypeInfo*>(tree[node].type);
    type->typeIndex = start;
    std::uint32_t total = 1;
    for (std::int32_t child = tree[node].firstChild; child != -1; child = tree[child].nextSibling)
        total += NumberSubtree(tree, child, start + total);
    type->descendantCount = total;
    return total;
}
} // namespace

bool TypeRegistry::AssignTypeIndices()
{
    bool succeeded = true;
    dynamic_array<ClassHierarchyNode> tree(kMemTempAlloc);
    tree.reserve(m_Data->classIDToType.size());

    auto objectEntry = m_Data->classIDToType.find(0);
    if (objectEntry != m_Data->classIDToType.end() && objectEntry->second->typeIndex == kUndefinedTypeIndex &&
        !objectEntry->second->isStripped)
        succeeded &= AddTypeToTree(objectEntry->second, &tree);
    for (auto& entry : m_Data->classIDToType)
    {
        const TypeInfo* type = entry.second;
        if (!type->isStripped && type->typeIndex == kUndefinedTypeIndex)
            succeeded &= AddTypeToTree(type, &tree);
    }

    for (auto& entry : m_Data->classIDToType)
    {
        entry.second->typeIndex = kUndefinedTypeIndex;
        entry.second->descendantCount = 0;
    }

    std::uint32_t counter = 0;
    for (size_t i = 0; i < tree.size(); ++i)
    {
        if (tree[i].type->typeIndex == kUndefinedTypeIndex)
            counter += NumberSubtree(tree, static_cast<std::int32_t>(i), counter);
    }

    RuntimeTypeArray& runtimeTypes = *m_Data->runtimeTypes;
    if (counter > RuntimeTypeArray::kMaxRuntimeTypes)
    {
        ErrorString(FormatString("%u classes were numbered but the runtime type table holds only %u.",
                                 counter, RuntimeTypeArray::kMaxRuntimeTypes)
                        .c_str());
        succeeded = false;
    }
    runtimeTypes.count =
        counter < RuntimeTypeArray::kMaxRuntimeTypes ? counter : RuntimeTypeArray::kMaxRuntimeTypes;
    for (auto& entry : m_Data->classIDToType)
    {
        const TypeInfo* type = entry.second;
        if (!type->isStripped && type->typeIndex < runtimeTypes.count)
            runtimeTypes.types[type->typeIndex] = type;
    }
    return succeeded;
}

void TypeRegistry::InitializeAllClasses()
{
    for (size_t i = 0; i < m_Data->classHooks.size(); ++i)
    {
        if (m_Data->classHooks[i].initializeHook != nullptr)
            m_Data->classHooks[i].initializeHook();
    }
}

void TypeRegistry::PostInitializeAllClasses()
{
    for (size_t i = 0; i < m_Data->classHooks.size(); ++i)
    {
        if (m_Data->classHooks[i].postInitializeHook != nullptr)
            m_Data->classHooks[i].postInitializeHook();
    }
}

void TypeRegistry::CleanupAllClasses()
{
    for (size_t i = m_Data->classHooks.size(); i-- > 0;)
    {
        if (m_Data->classHooks[i].cleanupHook != nullptr)
            m_Data->classHooks[i].cleanupHook();
    }
}

void TypeRegistry::FindAllDerivedClassIDs(ClassID classID, dynamic_array<ClassID>& out,
                                          bool skipAbstract) const
{
    const TypeInfo* type = FindTypeByClassID(classID);
    if (type == nullptr)
        return;
    dynamic_array<const TypeInfo*> types(kMemTempAlloc);
    ::FindAllDerivedClasses(type, types, skipAbstract ? 1 : 0);
    out.reserve(out.size() + types.size());
    for (size_t i = 0; i < types.size(); ++i)
        out.push_back(types[i]->classID);
}

const TypeInfo* TypeRegistry::FindTypeByName(const char* name, int mode) const
{
    if (name == nullptr)
        return nullptr;
    if (mode == 1)
    {
        for (auto& entry : m_Data->nameToType)
        {
            if (StrICmp(entry.first, name) == 0)
                return entry.second;
        }
        return nullptr;
    }
    auto found = m_Data->nameToType.find(name);
    return found == m_Data->nameToType.end() ? nullptr : found->second;
}

const TypeInfo* TypeRegistry::FindTypeByClassID(ClassID classID) const
{
    if (classID == -1)
        return nullptr;
    auto found = m_Data->classIDToType.find(classID);
    return found == m_Data->classIDToType.end() ? nullptr : found->second;
}

const TypeInfo* TypeRegistry::GetUnregisteredTypeForClassID(ClassID classID)
{
    if (classID == -1)
        return &s_EmptyKeyPlaceholder;
    {
        ReadWriteLock::AutoReadLock readLock(m_Data->lock);
        auto found = m_Data->unregisteredTypes.find(classID);
        if (found != m_Data->unregisteredTypes.end())
            return found->second;
    }
    ReadWriteLock::AutoWriteLock writeLock(m_Data->lock);
    TypeInfo* placeholder = MOXEL_NEW(TypeInfo, kMemBaseObject);
    if (placeholder == nullptr)
        return &s_EmptyKeyPlaceholder;
    placeholder->classID = classID;
    auto inserted = m_Data->unregisteredTypes.insert(std::make_pair(classID, placeholder));
    if (!inserted.second)
        MOXEL_DELETE(placeholder, kMemBaseObject);
    return inserted.first->second;
}

const TypeInfo* FindTypeByName(const char* name, int mode)
{
    return s_TypeRegistry == nullptr ? nullptr : s_TypeRegistry->FindTypeByName(name, mode);
}

const TypeInfo* FindTypeByClassID(ClassID classID)
{
    return s_TypeRegistry == nullptr ? nullptr : s_TypeRegistry->FindTypeByClassID(classID);
}

const TypeInfo* GetUnregisteredTypeForClassID(ClassID classID)
{
    return s_TypeRegistry == nullptr ? &s_EmptyKeyPlaceholder
                                     : s_TypeRegistry->GetUnregisteredTypeForClassID(classID);
}

void FindAllDerivedClasses(const TypeInfo* base, dynamic_array<const TypeInfo*>& out, int mode)
{
    if (base == nullptr)
        return;
    const RuntimeTypeArray& runtimeTypes = s_RuntimeTypes;
    out.reserve(out.size() + base->descendantCount);
    const std::uint32_t end = base->typeIndex + base->descendantCount;
    for (std::uint32_t i = base->typeIndex; i < end && i < runtimeTypes.count; ++i)
    {
        const TypeInfo* type = runtimeTypes.types[i];
        if (mode == 1 && type->isAbstract)
            continue;
        out.push_back(type);
    }
}
