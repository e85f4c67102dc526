#include "Runtime/Shaders/ScriptMapper.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kScriptMapperClassID = 94;
constexpr int kSkippedCandidateHideFlags = 0x3D;

void RegisterScriptMapperFactoryEntry(void*)
{
    ScriptMapper::RegisterFactory();
}

void RemoveScriptMapperFactoryEntry(void*)
{
    AttachCoreClassFactory(kScriptMapperClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_ScriptMapperFactoryEntry(&RegisterScriptMapperFactoryEntry,
                                                               &RemoveScriptMapperFactoryEntry);

// Renamed built-in shaders whose new name is "Legacy Shaders/" followed by the old name.
const char* const kPrefixedLegacyNames[] = {"Diffuse",
                                            "Bumped Specular",
                                            "Bumped Diffuse",
                                            "VertexLit",
                                            "Parallax Specular",
                                            "Parallax Diffuse",
                                            "Specular",
                                            "Diffuse Detail",
                                            "Decal",
                                            "Reflective/Bumped Diffuse",
                                            "Reflective/VertexLit",
                                            "Reflective/Parallax Specular",
                                            "Reflective/Parallax Diffuse",
                                            "Reflective/Specular",
                                            "Reflective/Diffuse",
                                            "Reflective/Bumped VertexLit",
                                            "Reflective/Bumped Specular",
                                            "Reflective/Bumped Unlit",
                                            "Self-Illumin/Bumped Diffuse",
                                            "Self-Illumin/Parallax Specular",
                                            "Self-Illumin/Parallax Diffuse",
                                            "Self-Illumin/Specular",
                                            "Self-Illumin/Diffuse",
                                            "Self-Illumin/Bumped Specular",
                                            "Self-Illumin/VertexLit",
                                            "Transparent/Bumped Diffuse",
                                            "Transparent/VertexLit",
                                            "Transparent/Parallax Specular",
                                            "Transparent/Parallax Diffuse",
                                            "Transparent/Specular",
                                            "Transparent/Diffuse",
                                            "Transparent/Bumped Specular",
                                            "Transparent/Cutout/VertexLit",
                                            "Transparent/Cutout/Soft Edge Unlit",
                                            "Transparent/Cutout/Specular",
                                            "Transparent/Cutout/Diffuse",
                                            "Transparent/Cutout/Bumped Specular",
                                            "Transparent/Cutout/Bumped Diffuse",
                                            "Diffuse Fast"};

struct LegacyRename
{
    const char* oldName;
    const char* newName;
};

// The other renamed built-in shaders (a leading blank is part of the old name).
const LegacyRename kLegacyRenames[] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

// A registered ID as an object: the live object, else loaded from its file; null when neither.
Object* ResolveRegisteredID(InstanceID id)
{
    return id == 0 ? nullptr : InstanceIDToObject(id, false);
}
} // namespace

const char* FindLegacyShaderName(const core::string& name)
{
    static thread_local char s_Prefixed[96];
    for (const char* oldName : kPrefixedLegacyNames)
        if (name == oldName)
        {
            std::snprintf(s_Prefixed, sizeof(s_Prefixed), "Legacy Shaders/%s", oldName);
            return s_Prefixed;
        }
    for (const LegacyRename& rename : kLegacyRenames)
        if (name == rename.oldName)
            return rename.newName;
    return nullptr;
}

void NameToObjectMap::Add(const core::string& name, InstanceID id)
{
    for (size_t i = m_ShadersByName.size(); i-- > 0;)
        if (m_ShadersByName[i].second == id)
            m_ShadersByName.erase(m_ShadersByName.begin() + i);
    Entry* entry =
        std::lower_bound(m_ObjectToName.begin(), m_ObjectToName.end(), id,
                         [](const Entry& e, InstanceID value) { return e.first.GetInstanceID() < value; });
    if (entry != m_ObjectToName.end() && entry->first.GetInstanceID() == id)
        entry->second = name;
    else
        m_ObjectToName.insert(entry, Entry(PPtr<Shader>(id), name));
    NameEntry* position =
        std::upper_bound(m_ShadersByName.begin(), m_ShadersByName.end(), name,
                         [](const core::string& value, const NameEntry& e) { return value < e.first; });
    m_ShadersByName.insert(position, NameEntry(name, id));
}

Object* NameToObjectMap::Find(const core::string& name) const
{
    const NameEntry* first =
        std::lower_bound(m_ShadersByName.begin(), m_ShadersByName.end(), name,
                         [](const NameEntry& e, const core::string& value) { return e.first < value; });
    Object* kept = nullptr;
    for (const NameEntry* entry = first; entry != m_ShadersByName.end() && entry->first == name; ++entry)
    {
        Object* candidate = ResolveRegisteredID(entry->second);
        if (candidate == nullptr)
            continue;
        if (kept == nullptr ||
            (candidate->GetHideFlags() & kSkippedCandidateHideFlags) != kSkippedCandidateHideFlags)
            kept = candidate;
    }
    return kept;
}

void NameToObjectMap::RebuildNameIndex()
{
    m_ShadersByName.clear();
    for (const Entry& entry : m_ObjectToName)
    {
        NameEntry* position =
            std::upper_bound(m_ShadersByName.begin(), m_ShadersByName.end(), entry.second,
                             [](const core::string& value, const NameEntry& e) { return value < e.first; });
        m_ShadersByName.insert(position, NameEntry(entry.second, entry.first.GetInstanceID()));
    }
}

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        dynamic_array<Entry> stored(kMemTempAlloc);
        transfer.TransferWithTypeString(stored, "m_ObjectToName", "map");
        // Ascending instance ID; of two entries with one ID the first stored keeps its name.
        std::stable_sort(stored.begin(), stored.end(),
                         [](const Entry& a, const Entry& b)
                         { return a.first.GetInstanceID() < b.first.GetInstanceID(); });
        m_ObjectToName.clear();
        for (size_t i = 0; i < stored.size(); ++i)
            if (i == 0 || stored[i].first != stored[i - 1].first)
                m_ObjectToName.push_back(stored[i]);
        RebuildNameIndex();
    }
    else
    {
        transfer.TransferWithTypeString(m_ObjectToName, "m_ObjectToName", "map");
        if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        {
            // Remapped keys may change their order: put the list in order and index it again.
            std::stable_sort(m_ObjectToName.begin(), m_ObjectToName.end(),
                             [](const Entry& a, const Entry& b)
                             { return a.first.GetInstanceID() < b.first.GetInstanceID(); });
            RebuildNameIndex();
        }
    }
}

ScriptMapper::ScriptMapper(MemLabelIdentifier label) : GlobalGameManager(label) {}

Shader* ScriptMapper::FindShader(const core::string& name) const
{
    if (Object* found = m_Shaders.Find(name))
        return static_cast<Shader*>(found->IsDerivedFrom(TypeOf<Shader>()) ? found : nullptr);
    const char* newName = FindLegacyShaderName(name);
    if (newName == nullptr)
        return nullptr;
    Object* renamed = m_Shaders.Find(core::string(newName, kMemTempAlloc));
    return renamed != nullptr && renamed->IsDerivedFrom(TypeOf<Shader>()) ? static_cast<Shader*>(renamed)
                                                                          : nullptr;
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const bool skipShaders = transfer.NeedsFlag(kTransferSkipUnpreloadedShaders) && !m_PreloadShaders;
    if (!skipShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

bool ScriptMapper::RegisterFactory()
{
    return AttachCoreClassFactory(kScriptMapperClassID, &ProduceClassObject<ScriptMapper>,
                                  static_cast<std::int32_t>(sizeof(ScriptMapper)));
}

ScriptMapper* GetScriptMapperPtr()
{
    return GetManagerOfTypeFromContext<ScriptMapper>(kScriptMapperIndex);
}
