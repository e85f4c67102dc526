#pragma once
// The table of the objects the player ships in its built-in resources file (the error and clear
// shaders, the default font with its material and texture, the primitive meshes, the default GUI
// skin with its textures, a few player textures and built-in scripts). Each entry ties a name and
// a class to a fixed local identifier in that file and to the instance ID the persistent manager
// gives it when the entry is registered; the object itself loads on first use. Entries are found
// by name (byte for byte) and exact ClassID, so one name may name several objects of different
// classes. The manager is made, filled and emptied on the main thread, where lookups also run.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

struct BuiltinResource
{
    const char* name;     // static text
    const TypeInfo* type; // null for an untyped entry
    std::int64_t localIdentifier;
    InstanceID instanceID;
    std::int32_t flags; // registration flags, stored as given
};

// The file the built-in objects are read from.
constexpr const char* kBuiltinResourcesPath = "Library/moxel default resources";

class BuiltinResourceManager
{
public:
    BuiltinResourceManager();
    BuiltinResourceManager(const BuiltinResourceManager&) = delete;
    BuiltinResourceManager& operator=(const BuiltinResourceManager&) = delete;

    // Sets the resource file path, marks the manager ready, registers the built-in table in its
    // fixed row order and sorts the entries by name, then ClassID (untyped entries first).
    void InitializeResources();

    // Appends an entry for the object of the resource file with that local identifier; returns
    // its instance ID. name must stay valid for the manager's life. Entries registered after
    // InitializeResources are not sorted in: the lookup expects the sorted table.
    InstanceID RegisterResource(std::int64_t localIdentifier, const char* name, const TypeInfo* type,
                                std::int32_t flags = 0);
    // RegisterResource for a built-in script (class MonoScript, flags 0) and for a built-in shader
    // (class Shader; its source text is not kept).
    InstanceID RegisterScript(std::int64_t localIdentifier, const char* name);
    InstanceID RegisterShader(std::int64_t localIdentifier, const char* name, const char* text,
                              std::int32_t flags);

    // The entry whose name equals name byte for byte and that is untyped or has type's ClassID; a
    // null type matches only untyped entries. 0 when there is none.
    InstanceID GetResourceInstanceID(const TypeInfo* type, const core::string& name) const;

    // Deletes every built-in object that is loaded, then empties the table.
    void DestroyAllResources();

    bool IsReady() const { return m_Ready; }
    const core::string& GetResourcePath() const { return m_ResourcePath; }
    const dynamic_array<BuiltinResource>& GetResources() const { return m_Resources; }

private:
    dynamic_array<BuiltinResource> m_Resources;
    core::string m_ResourcePath;
    bool m_Ready;
};

// The global manager: creation (label Resource) makes it empty with the initialized flag clear;
// destruction clears the flag and frees it. Null outside creation and destruction.
void CreateBuiltinResourceManager();
void DestroyBuiltinResourceManager();
BuiltinResourceManager* GetBuiltinResourceManager();
// Set by InitializeBuiltinResources, cleared by DestroyBuiltinResourceManager.
bool IsBuiltinResourceManagerInitialized();

// Fills the global manager's table (reported when there is no manager) and sets the initialized
// flag. The engine calls it once while initializing graphics.
void InitializeBuiltinResources();

// The built-in object of that class and name, loaded on first use; the object must be of type or
// derive from it. Null, with an error naming the resource, when the name has no entry of type's
// ClassID or the object cannot be loaded; nothing is cached, so a later call tries again. Before
// the table is ready every name but "Soft.psd" gives null without a message.
Object* GetBuiltinResource(const TypeInfo* type, const core::string& name);

template <class T>
T* GetBuiltinResource(const core::string& name)
{
    return static_cast<T*>(GetBuiltinResource(TypeOf<T>(), name));
}
