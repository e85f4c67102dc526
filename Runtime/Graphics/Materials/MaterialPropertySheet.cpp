#include "Runtime/Graphics/Materials/MaterialPropertySheet.h"

#include <algorithm>

#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Textures/Texture.h"

namespace
{
constexpr ClassID kTextureClassID = 27;

template <typename T>
std::pair<int, T>* FindEntry(dynamic_array<std::pair<int, T>>& map, int id)
{
    std::pair<int, T>* entry = std::lower_bound(
        map.begin(), map.end(), id, [](const std::pair<int, T>& e, int value) { return e.first < value; });
    return entry != map.end() && entry->first == id ? entry : nullptr;
}

template <typename T>
const std::pair<int, T>* FindEntry(const dynamic_array<std::pair<int, T>>& map, int id)
{
    return FindEntry(const_cast<dynamic_array<std::pair<int, T>>&>(map), id);
}

template <typename T>
T* InsertEntry(dynamic_array<std::pair<int, T>>& map, int id, const T& value)
{
    std::pair<int, T>* entry = std::lower_bound(
        map.begin(), map.end(), id, [](const std::pair<int, T>& e, int key) { return e.first < key; });
    if (entry != map.end() && entry->first == id)
        return &entry->second;
    entry = map.insert(entry, std::pair<int, T>(id, value));
    return entry != nullptr ? &entry->second : nullptr;
}

// The texture of a saved entry when it is one: an ID naming another class binds nothing.
const Texture* ResolveTexture(const PPtr<Object>& texture)
{
    if (texture.IsNull())
        return nullptr;
    const TypeInfo* textureType = GetCoreClassType(kTextureClassID);
    return static_cast<const Texture*>(InstanceIDToObjectOfType(texture.GetInstanceID(), textureType));
}
} // namespace

void MoxelPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

MoxelTexEnv* MoxelPropertySheet::FindTexEnv(int id)
{
    auto* entry = FindEntry(m_TexEnvs, id);
    return entry != nullptr ? &entry->second : nullptr;
}

const MoxelTexEnv* MoxelPropertySheet::FindTexEnv(int id) const
{
    auto* entry = FindEntry(m_TexEnvs, id);
    return entry != nullptr ? &entry->second : nullptr;
}

float* MoxelPropertySheet::FindFloat(int id)
{
    auto* entry = FindEntry(m_Floats, id);
    return entry != nullptr ? &entry->second : nullptr;
}

ColorRGBAf* MoxelPropertySheet::FindColor(int id)
{
    auto* entry = FindEntry(m_Colors, id);
    return entry != nullptr ? &entry->second : nullptr;
}

MoxelTexEnv* MoxelPropertySheet::InsertTexEnv(int id, const MoxelTexEnv& value)
{
    return InsertEntry(m_TexEnvs, id, value);
}

float* MoxelPropertySheet::InsertFloat(int id, float value)
{
    return InsertEntry(m_Floats, id, value);
}

ColorRGBAf* MoxelPropertySheet::InsertColor(int id, const ColorRGBAf& value)
{
    return InsertEntry(m_Colors, id, value);
}

bool MoxelPropertySheet::AddNewShaderProperties(const ShaderPropertyStore& store)
{
    bool added = false;
    for (int i = store.GetGroupBegin(kShaderPropFloat); i < store.GetGroupEnd(kShaderPropFloat); ++i)
        if (FindFloat(store.GetNameAt(i)) == nullptr)
            added = InsertFloat(store.GetNameAt(i), store.GetFloatAt(i)) != nullptr || added;
    for (int i = store.GetGroupBegin(kShaderPropVector); i < store.GetGroupEnd(kShaderPropVector); ++i)
    {
        if (store.IsCompanionAt(i) || FindColor(store.GetNameAt(i)) != nullptr)
            continue;
        const Vector4f value = store.GetVectorAt(i);
        added = InsertColor(store.GetNameAt(i), ColorRGBAf(value.x, value.y, value.z, value.w)) != nullptr ||
                added;
    }
    for (int i = store.GetGroupBegin(kShaderPropTexture); i < store.GetGroupEnd(kShaderPropTexture); ++i)
    {
        const int id = store.GetNameAt(i);
        if (FindTexEnv(id) != nullptr)
            continue;
        MoxelTexEnv texEnv;
        Vector4f scaleOffset;
        if (store.GetTextureScaleOffset(store.FindTextureRecord(id), scaleOffset))
        {
            texEnv.m_Scale = Vector2f(scaleOffset.x, scaleOffset.y);
            texEnv.m_Offset = Vector2f(scaleOffset.z, scaleOffset.w);
        }
        added = InsertTexEnv(id, texEnv) != nullptr || added;
    }
    return added;
}

void MoxelPropertySheet::AssignDefinedPropertiesTo(ShaderPropertyStore& store) const
{
    for (const auto& entry : m_Floats)
        if (store.Find(entry.first, kShaderPropFloat) >= 0)
            store.SetFloat(entry.first, 0, entry.second);
    for (const auto& entry : m_Colors)
        if (store.Find(entry.first, kShaderPropVector) >= 0)
            store.SetVector(entry.first,
                            Vector4f(entry.second.r, entry.second.g, entry.second.b, entry.second.a), 0);
    for (const auto& entry : m_TexEnvs)
        if (store.Find(entry.first, kShaderPropTexture) >= 0)
        {
            const MoxelTexEnv& texEnv = entry.second;
            store.SetTextureAndScaleOffset(FastTexturePropertyName(entry.first), ResolveTexture(texEnv.m_Texture),
                                           texEnv.m_Scale, texEnv.m_Offset);
        }
}

void MoxelPropertySheet::MergeMissingFrom(const MoxelPropertySheet& other)
{
    for (const auto& entry : other.m_TexEnvs)
        InsertTexEnv(entry.first, entry.second);
    for (const auto& entry : other.m_Floats)
        InsertFloat(entry.first, entry.second);
    for (const auto& entry : other.m_Colors)
        InsertColor(entry.first, entry.second);
}
