#pragma once
// ResourceManager (ClassID 147): the global manager that makes the project's resources loadable by
// path. It holds the container, every resource path with the object it names (an ordered multimap
// whose keys compare as unsigned bytes, equal keys kept in read order), and the dependency records
// naming what must load together with an asset (kept sorted by asset after every read). It is read
// once from the global-managers file and not changed afterwards, so lookups take no lock; they run
// on the main thread, which is also the only one that loads through them. The class's record is
// the core record of ClassID 147; RegisterResourceManagerFactory gives it its factory.

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

// One asset and the objects that load with it, in stored order.
struct ResourceManager_Dependency
{
    MOXEL_DECLARE_SERIALIZE(ResourceManager_Dependency)

    ResourceManager_Dependency() : m_Dependencies(kMemResource) {}

    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies;
};

// Paths ordered by their bytes as unsigned values; a key that is a prefix of another sorts first.
struct ResourcePathLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};

using ResourceContainer =
    std::multimap<core::string, PPtr<Object>, ResourcePathLess,
                  stl_allocator<std::pair<const core::string, PPtr<Object>>, kMemResource>>;
// [first, last) of container entries; entries with equal keys in read order.
using ResourceRange = std::pair<ResourceContainer::const_iterator, ResourceContainer::const_iterator>;

class ResourceManager : public GlobalGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)

    explicit ResourceManager(MemLabelIdentifier label);
    ~ResourceManager() override = default;

    // The collection of unused assets reaches the manager but never its resources through it.
    bool IgnoresReferenceTracking() const override { return true; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // The entries stored under path once its ASCII capitals 'A'-'Z' are lower case; no other byte
    // changes (backslashes are the caller's to turn into '/').
    ResourceRange GetPathRange(const core::string& path) const;
    ResourceRange GetContainerRange() const { return {m_Container.begin(), m_Container.end()}; }

    // Loads the dependencies of an asset, depth-first through their own records: first only the
    // MonoScript objects among them, then all of them. Objects that cannot be loaded are skipped.
    void PreloadDependencies(InstanceID id);
    // Appends id and, depth-first in stored order, its dependencies, each at most once; IDs the
    // array already holds are not appended again.
    void GetDependencies(InstanceID id, dynamic_array<InstanceID>& out) const;
    // Empties the dependency records.
    void ClearDependentAssets();

    const ResourceContainer& GetContainer() const { return m_Container; }
    // Sorted by m_Object after every read.
    const dynamic_array<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }
    // The record of an asset; null when it has none.
    const ResourceManager_Dependency* FindDependencyRecord(InstanceID id) const;

    // The attribute list of the class's registration: one entry, no reference traversal. The
    // core record of ClassID 147 has to carry it for the unused-asset walk to skip the manager.
    static const TypeAttribute* GetClassAttributes(std::uint64_t* count);

private:
    template <class TransferFunction>
    void TransferContainer(TransferFunction& transfer);
    void TransferReferences(PPtrRemapTransfer& transfer);
    void SortDependentAssets();
    void CollectDependencies(InstanceID id, dynamic_array<InstanceID>& visited, bool scriptsOnly);

    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
    ResourceContainer m_Container;
};

// The manager in slot 12 of the manager context; null when there is none.
ResourceManager* GetResourceManager();

// Attaches the factory (alignment 16, the requested label) to the record of ClassID 147.
bool RegisterResourceManagerFactory();
