#pragma once
// The engine's own rules for which components a game object may hold together: the classes a
// component requires beside it, the classes it cannot share a game object with, and the classes
// of which a game object may hold several. The rules are fixed tables naming classes; on the first
// query they are resolved against the type registry and spread over every derived class, so they
// must not be queried before every class is registered and numbered. Main thread only; the lists
// returned are read-only and stay valid until the runtime's clean-up.

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/DynamicArray.h"

// One requirement: a component of className needs a component of requiredClassName. Classes are
// named, not pointed at, because many of them belong to modules that may be absent from a build;
// an entry naming a class that is not registered is skipped.
struct ComponentRequirement
{
    const char* className;
    const char* requiredClassName;
};

struct ComponentRequirementTable
{
    const ComponentRequirement* entries;
    int count;
};

// The fixed requirement table, in its order. Entries may repeat; repetition has no effect.
ComponentRequirementTable GetComponentRequirementTable();

// Classes sorted by ClassID, each once.
typedef dynamic_array<const TypeInfo*> ComponentTypeList;

// The classes a component of the class requires (an empty list for a class without rules).
const ComponentTypeList& FindRequiredComponents(const TypeInfo* type);
// The classes a component of the class cannot share a game object with. Not symmetric: only the
// pairs the table lists in both directions are.
const ComponentTypeList& FindConflictingComponents(const TypeInfo* type);
// Whether a game object may hold more than one component of exactly this class.
bool AllowsMultipleInclusion(const TypeInfo* type);

// Resolves the tables; the queries call it on first use. Building again after a clean-up and a
// new creation reads the registry afresh.
void BuildComponentRequirementMaps();

// The storage's life, run by the runtime's initialise and clean-up table; exposed for tests that
// bring up registries of their own.
void CreateComponentRequirementMaps();
void DestroyComponentRequirementMaps();
