#pragma once
// Test support for the collection of unused assets and the resource manager: an asset and a
// component that reference any objects (the asset counts how often its references were walked),
// their registration, and the resource manager's stream form for given container entries, read
// into a manager.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

namespace unusedassettest
{
class WalkAsset : public Object
{
public:
    explicit WalkAsset(MemLabelIdentifier label) : Object(label), m_References(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    void VirtualTransferRemap(PPtrRemapTransfer& transfer) override
    {
        ++m_Walks;
        transfer.Transfer(m_References, "m_References");
    }
    static inline TypeInfo s_Type;

    dynamic_array<PPtr<Object>> m_References;
    int m_Walks = 0;
};

// A component whose references (besides its game object) the remap transfer visits.
class WalkComponent : public Component
{
public:
    explicit WalkComponent(MemLabelIdentifier label) : Component(label), m_References(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    void VirtualTransferRemap(PPtrRemapTransfer& transfer) override
    {
        Component::VirtualTransferRemap(transfer);
        transfer.Transfer(m_References, "m_References");
    }
    static inline TypeInfo s_Type;

    dynamic_array<PPtr<Object>> m_References;
};

template <class T>
void RegisterTestClass(const char* name, ClassID classID, const TypeInfo* base, const TypeAttribute* attributes = nullptr,
                       std::uint64_t attributeCount = 0)
{
    TypeRegistrationRecord record;
    record.base = base;
    record.factory = &ProduceClassObject<T>;
    record.name = name;
    record.classID = classID;
    record.size = sizeof(T);
    record.storage = &T::s_Type;
    record.attributes = attributes;
    record.attributeCount = attributeCount;
    GetTypeRegistry()->RegisterClass(&record);
}

inline void Link(dynamic_array<PPtr<Object>>& references, std::initializer_list<const Object*> targets)
{
    for (const Object* target : targets)
        references.push_back(PPtr<Object>(target->GetInstanceID()));
}

// The resource manager's stream form: one container entry per (path, ID), no dependency records.
inline TestBytes ContainerBytes(const std::vector<std::pair<std::string, InstanceID>>& entries)
{
    TestBytes out;
    const auto u32 = [&](std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    u32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [path, id] : entries)
    {
        u32(static_cast<std::uint32_t>(path.size()));
        out.insert(out.end(), path.begin(), path.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
        u32(static_cast<std::uint32_t>(id));
        u32(0);
        u32(0);
    }
    u32(0);
    return out;
}

// Reads the container entries into the manager; false when the read did not end where it should.
inline bool ReadContainer(ResourceManager& resources, const std::vector<std::pair<std::string, InstanceID>>& entries)
{
    TestBytes bytes = ContainerBytes(entries);
    TestCacheSource source(bytes, 16);
    StreamReadTransfer reader;
    reader.SetupRead(kNoTransferFlags, kMemBaseObject);
    reader.Bind(source.Cacher(), 0, bytes.size());
    resources.VirtualTransferStreamRead(reader);
    return reader.EndRead() == bytes.size();
}
} // namespace unusedassettest
