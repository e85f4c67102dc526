#include "Runtime/BaseClasses/ComponentRequirements.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Arranged by the required class, as the rules are usually read.
const ComponentRequirement kRequirements[] = {
    {"SpriteRenderer", "Transform"},
    {"Light", "Transform"},
    {"GUIElement", "Transform"},
    {"GUITexture", "Transform"},
    {"Camera", "Transform"},
    {"BillboardRenderer", "Transform"},
    {"Halo", "Transform"},
    {"MeshFilter", "Transform"},
    {"SkinnedMeshRenderer", "Transform"},
    {"Renderer", "Transform"},
    {"TrailRenderer", "Transform"},
    {"LineRenderer", "Transform"},
    {"MeshRenderer", "Transform"},
    {"SortingGroup", "Transform"},
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"Rigidbody", "Transform"},
    {"Collider", "Transform"},
    {"BoxCollider", "Transform"},
    {"SphereCollider", "Transform"},
    {"MeshCollider", "Transform"},
    {"CapsuleCollider", "Transform"},
    {"CharacterController", "Transform"},
    {"Rigidbody2D", "Transform"},
    {"Collider2D", "Transform"},
    {"CircleCollider2D", "Transform"},
    {"BoxCollider2D", "Transform"},
    {"EdgeCollider2D", "Transform"},
    {"CapsuleCollider2D", "Transform"},
    {"CompositeCollider2D", "Transform"},
    {"PolygonCollider2D", "Transform"},
    {"Joint2D", "Transform"},
    {"AnchoredJoint2D", "Transform"},
    {"SpringJoint2D", "Transform"},
    {"DistanceJoint2D", "Transform"},
    {"FrictionJoint2D", "Transform"},
    {"HingeJoint2D", "Transform"},
    {"RelativeJoint2D", "Transform"},
    {"SliderJoint2D", "Transform"},
    {"TargetJoint2D", "Transform"},
    {"FixedJoint2D", "Transform"},
    {"WheelJoint2D", "Transform"},
    {"WheelCollider", "Transform"},
    {"Cloth", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"TextMesh", "Transform"},
    {"TerrainCollider", "Transform"},
    {"VideoPlayer", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"ParticleRenderer", "Transform"},
    {"SpriteMask", "Transform"},

    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},

    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},

    {"CompositeCollider2D", "Rigidbody2D"},
    {"Joint2D", "Rigidbody2D"},
    {"AnchoredJoint2D", "Rigidbody2D"},
    {"SpringJoint2D", "Rigidbody2D"},
    {"DistanceJoint2D", "Rigidbody2D"},
    {"FrictionJoint2D", "Rigidbody2D"},
    {"HingeJoint2D", "Rigidbody2D"},
    {"RelativeJoint2D", "Rigidbody2D"},
    {"SliderJoint2D", "Rigidbody2D"},
    {"TargetJoint2D", "Rigidbody2D"},
    {"FixedJoint2D", "Rigidbody2D"},
    {"WheelJoint2D", "Rigidbody2D"},
    {"ConstantForce2D", "Rigidbody2D"},

    {"Cloth", "SkinnedMeshRenderer"},

    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},

    {"TextMesh", "MeshRenderer"},

    {"Canvas", "RectTransform"},
};

// {class, the class it cannot share a game object with}, in the order they are entered.
const ComponentRequirement kConflicts[] = {
    {"MeshFilter", "TextMesh"},
    {"TextMesh", "MeshFilter"},
    {"MeshFilter", "SpriteRenderer"},
    {"MeshRenderer", "SpriteRenderer"},
    {"SpriteRenderer", "MeshFilter"},
    {"SpriteRenderer", "MeshRenderer"},
    {"Rigidbody", "Rigidbody2D"},
    {"Rigidbody", "Collider2D"},
    {"Rigidbody", "Joint2D"},
    {"Collider", "Rigidbody2D"},
    {"Collider", "Collider2D"},
    {"Collider", "Joint2D"},
    {"Joint", "Rigidbody2D"},
    {"Joint", "Collider2D"},
    {"Joint", "Joint2D"},
    {"ConstantForce", "Rigidbody2D"},
    {"ConstantForce", "Collider2D"},
    {"ConstantForce", "Joint2D"},
    {"Rigidbody2D", "Rigidbody"},
    {"Rigidbody2D", "Collider"},
    {"Rigidbody2D", "Joint"},
    {"Rigidbody2D", "ConstantForce"},
    {"Collider2D", "Rigidbody"},
    {"Collider2D", "Collider"},
    {"Collider2D", "Joint"},
    {"Collider2D", "ConstantForce"},
    {"Joint2D", "Rigidbody"},
    {"Joint2D", "Collider"},
    {"Joint2D", "Joint"},
    {"Joint2D", "ConstantForce"},
    {"PhysicsUpdateBehaviour2D", "Rigidbody"},
    {"PhysicsUpdateBehaviour2D", "Collider"},
    {"PhysicsUpdateBehaviour2D", "Joint"},
    {"Effector2D", "Rigidbody"},
    {"Effector2D", "Collider"},
    // Every effector conflicts with every other, so a game object holds at most one.
    {"Effector2D", "Effector2D"},
};

// Exact classes: membership does not pass to derived classes.
const char* const kMultipleInclusionClasses[] = {
    "SpringJoint2D",     "DistanceJoint2D",   "FixedJoint2D",   "FrictionJoint2D",
    "HingeJoint2D",      "RelativeJoint2D",   "TargetJoint2D",  "SliderJoint2D",
    "WheelJoint2D",      "ConstantForce2D",   "HingeJoint",     "FixedJoint",
    "CharacterJoint",    "ConfigurableJoint", "SpringJoint",    "AudioSource",
    "VideoPlayer",       "OffMeshLink",       "Skybox",         "MonoBehaviour",
    "NetworkView",       "BoxCollider",       "SphereCollider", "CapsuleCollider",
    "MeshCollider",      "CircleCollider2D",  "BoxCollider2D",  "EdgeCollider2D",
    "PolygonCollider2D", "CapsuleCollider2D",
};

struct MapEntry
{
    const TypeInfo* type;
    ComponentTypeList* list;
};

// Entries sorted by class pointer; each list owned by its entry.
typedef dynamic_array<MapEntry> RequirementMap;

struct RequirementMaps
{
    RequirementMap required{kMemResource};
    RequirementMap conflicting{kMemResource};
    ComponentTypeList multiple{kMemResource};
    bool built = false;
};

RequirementMaps* s_Maps = nullptr;
const ComponentTypeList s_EmptyList(kMemResource);

bool ByClassID(const TypeInfo* a, const TypeInfo* b)
{
    return a->classID < b->classID;
}

bool ByType(const MapEntry& entry, const TypeInfo* type)
{
    return std::less<const TypeInfo*>()(entry.type, type);
}

void FreeMap(RequirementMap& map)
{
    for (MapEntry& entry : map)
        MOXEL_DELETE(entry.list, kMemResource);
    map.clear();
}

// A registered and numbered class of that name; null for classes this build does not have.
const TypeInfo* ResolveClass(const char* name)
{
    const TypeInfo* type = FindTypeByName(name);
    if (type == nullptr || type->typeIndex == kUndefinedTypeIndex)
        return nullptr;
    return type;
}

// Inserts type into a list sorted by ClassID unless it is there already.
bool InsertSorted(ComponentTypeList& list, const TypeInfo* type)
{
    const TypeInfo** position = std::lower_bound(list.begin(), list.end(), type, &ByClassID);
    if (position != list.end() && *position == type)
        return true;
    return list.insert(position, type) != nullptr;
}

ComponentTypeList* FindOrAddList(RequirementMap& map, const TypeInfo* type)
{
    MapEntry* position = std::lower_bound(map.begin(), map.end(), type, &ByType);
    if (position != map.end() && position->type == type)
        return position->list;
    ComponentTypeList* list = MOXEL_NEW(ComponentTypeList, kMemResource, kMemResource);
    if (list == nullptr)
        return nullptr;
    if (map.insert(position, MapEntry{type, list}) == nullptr)
    {
        MOXEL_DELETE(list, kMemResource);
        return nullptr;
    }
    return list;
}

// Adds value to the lists of key and of every class derived from it, abstract ones included.
bool AddRuleToSubtree(RequirementMap& map, const char* keyName, const char* valueName)
{
    const TypeInfo* key = ResolveClass(keyName);
    const TypeInfo* value = ResolveClass(valueName);
    if (key == nullptr || value == nullptr)
        return true;
    dynamic_array<const TypeInfo*> subtree(kMemTempAlloc);
    FindAllDerivedClasses(key, subtree, 0);
    for (const TypeInfo* type : subtree)
    {
        ComponentTypeList* list = FindOrAddList(map, type);
        if (list == nullptr || !InsertSorted(*list, value))
            return false;
    }
    return true;
}

const ComponentTypeList& FindInMap(RequirementMap& map, const TypeInfo* type)
{
    const MapEntry* position = std::lower_bound(map.begin(), map.end(), type, &ByType);
    if (position != map.end() && position->type == type)
        return *position->list;
    return s_EmptyList;
}

RequirementMaps* GetBuiltMaps()
{
    if (s_Maps != nullptr && !s_Maps->built)
        BuildComponentRequirementMaps();
    return s_Maps;
}

void CreateMapsCallback(void*)
{
    CreateComponentRequirementMaps();
}

void DestroyMapsCallback(void*)
{
    DestroyComponentRequirementMaps();
}

RegisterRuntimeInitializeAndCleanup s_MapsRegistration(&CreateMapsCallback, &DestroyMapsCallback, 0);
} // namespace

ComponentRequirementTable GetComponentRequirementTable()
{
    return {kRequirements, static_cast<int>(std::size(kRequirements))};
}

void CreateComponentRequirementMaps()
{
    if (s_Maps == nullptr)
        s_Maps = MOXEL_NEW(RequirementMaps, kMemResource);
}

void DestroyComponentRequirementMaps()
{
    if (s_Maps == nullptr)
        return;
    FreeMap(s_Maps->required);
    FreeMap(s_Maps->conflicting);
    MOXEL_DELETE(s_Maps, kMemResource);
    s_Maps = nullptr;
}

void BuildComponentRequirementMaps()
{
    if (s_Maps == nullptr)
        return;
    s_Maps->built = true;
    FreeMap(s_Maps->required);
    FreeMap(s_Maps->conflicting);
    s_Maps->multiple.clear();

    bool complete = true;
    for (const ComponentRequirement& entry : kRequirements)
        complete = AddRuleToSubtree(s_Maps->required, entry.className, entry.requiredClassName) && complete;
    for (const ComponentRequirement& entry : kConflicts)
        complete =
            AddRuleToSubtree(s_Maps->conflicting, entry.className, entry.requiredClassName) && complete;
    for (const char* name : kMultipleInclusionClasses)
    {
        const TypeInfo* type = ResolveClass(name);
        if (type != nullptr)
            complete = InsertSorted(s_Maps->multiple, type) && complete;
    }
    if (!complete)
        ErrorString("The component requirement rules could not be stored completely: out of memory.");
}

const ComponentTypeList& FindRequiredComponents(const TypeInfo* type)
{
    RequirementMaps* maps = GetBuiltMaps();
    return maps != nullptr ? FindInMap(maps->required, type) : s_EmptyList;
}

const ComponentTypeList& FindConflictingComponents(const TypeInfo* type)
{
    RequirementMaps* maps = GetBuiltMaps();
    return maps != nullptr ? FindInMap(maps->conflicting, type) : s_EmptyList;
}

bool AllowsMultipleInclusion(const TypeInfo* type)
{
    RequirementMaps* maps = GetBuiltMaps();
    if (maps == nullptr || type == nullptr)
        return false;
    const TypeInfo* const* position =
        std::lower_bound(maps->multiple.begin(), maps->multiple.end(), type, &ByClassID);
    return position != maps->multiple.end() && *position == type;
}
