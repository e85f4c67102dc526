#pragma once
// The stored form of MoxelPropertySheet (version 3): "m_TexEnvs", "m_Floats" and "m_Colors", each a
// "map" of "pair"s whose "first" is the property name as a "string" (version 2 and older: a
// "FastPropertyName" record holding "name") and whose "second" is a "MoxelTexEnv" (texture
// reference, scale, offset), a "float" or a "ColorRGBA". Written in ascending name order; read
// maps are replaced wholesale, except that the safe reader leaves a map it does not find alone.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Graphics/Materials/MaterialPropertySheet.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Shaders/PropertyNameText.h"

namespace materialsheet
{
constexpr TransferMetaFlags kValueNodeMetaFlags = 0x200000;
constexpr TransferMetaFlags kColorChannelMetaFlags = 0x1;
// Stands in a read map until the stored one replaces it, telling an absent map from an empty one.
constexpr const char* kAbsentMapMarker = "\x01<absent>";

struct StoredTexEnv
{
    static const char* GetTypeString() { return "MoxelTexEnv"; }
    MoxelTexEnv value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(value.m_Texture, "m_Texture", "PPtr<Texture>");
        transfer.Transfer(value.m_Scale, "m_Scale", kValueNodeMetaFlags);
        transfer.Transfer(value.m_Offset, "m_Offset", kValueNodeMetaFlags);
    }
};

struct StoredColor
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    ColorRGBAf value{0.0f, 0.0f, 0.0f, 0.0f};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.r, "r", kColorChannelMetaFlags);
        transfer.Transfer(value.g, "g", kColorChannelMetaFlags);
        transfer.Transfer(value.b, "b", kColorChannelMetaFlags);
        transfer.Transfer(value.a, "a", kColorChannelMetaFlags);
    }
};

struct StoredFloat
{
    float value = 0.0f;
};

// The name key of sheets of version 2 and older.
struct LegacyPropertyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    core::string name;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

template <typename Key, typename Value>
struct StoredEntry
{
    static const char* GetTypeString() { return "pair"; }
    Key first;
    Value second;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        if constexpr (std::is_same_v<Value, StoredFloat>)
            transfer.Transfer(second.value, "second");
        else
            transfer.Transfer(second, "second", std::is_same_v<Value, StoredColor> ? kValueNodeMetaFlags : 0);
    }
};

inline const core::string& KeyText(const core::string& key)
{
    return key;
}
inline const core::string& KeyText(const LegacyPropertyName& key)
{
    return key.name;
}
inline void SetKeyText(core::string& key, const char* text)
{
    key.assign(text);
}
inline void SetKeyText(LegacyPropertyName& key, const char* text)
{
    key.name.assign(text);
}

template <typename T>
T ToStored(const T& value)
{
    return value;
}
inline StoredTexEnv ToStored(const MoxelTexEnv& value)
{
    StoredTexEnv stored;
    stored.value = value;
    return stored;
}
inline StoredColor ToStored(const ColorRGBAf& value)
{
    StoredColor stored;
    stored.value = value;
    return stored;
}
inline StoredFloat ToStored(float value)
{
    StoredFloat stored;
    stored.value = value;
    return stored;
}

template <typename Key, typename Value, typename Map, class TransferFunction>
void TransferMap(Map& map, const char* name, TransferFunction& transfer)
{
    typedef StoredEntry<Key, Value> Entry;
    dynamic_array<Entry> stored(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        for (const auto& entry : map)
        {
            Entry* out = stored.emplace_back();
            if (out == nullptr)
                continue;
            SetKeyText(out->first, GetFastPropertyNameText(entry.first).c_str());
            out->second = ToStored(entry.second);
        }
        std::stable_sort(stored.begin(), stored.end(),
                         [](const Entry& a, const Entry& b)
                         { return std::strcmp(KeyText(a.first).c_str(), KeyText(b.first).c_str()) < 0; });
        transfer.TransferWithTypeString(stored, name, "map");
        if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        {
            // Remapped references go back to their entries by name.
            for (const Entry& entry : stored)
                if constexpr (std::is_same_v<Value, StoredTexEnv>)
                {
                    const int id = InternPropertyName(KeyText(entry.first));
                    for (auto& held : map)
                        if (held.first == id)
                            held.second.m_Texture = entry.second.value.m_Texture;
                }
        }
    }
    else
    {
        Entry* marker = stored.emplace_back();
        if (marker != nullptr)
            SetKeyText(marker->first, kAbsentMapMarker);
        transfer.TransferWithTypeString(stored, name, "map");
        if (stored.size() == 1 && KeyText(stored[0].first) == kAbsentMapMarker)
            return;
        map.clear();
        for (const Entry& entry : stored)
        {
            const int id = InternPropertyName(KeyText(entry.first));
            if (id == -1)
                continue;
            auto* position = std::lower_bound(map.begin(), map.end(), id,
                                              [](const auto& e, int key) { return e.first < key; });
            if (position != map.end() && position->first == id)
                continue;
            map.insert(position, typename Map::value_type(id, entry.second.value));
        }
    }
}
} // namespace materialsheet

template <class TransferFunction>
void MoxelPropertySheet::Transfer(TransferFunction& transfer)
{
    using namespace materialsheet;
    transfer.SetVersion(3);
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (transfer.IsVersionAtMost(2))
        {
            TransferMap<LegacyPropertyName, StoredTexEnv>(m_TexEnvs, "m_TexEnvs", transfer);
            TransferMap<LegacyPropertyName, StoredFloat>(m_Floats, "m_Floats", transfer);
            TransferMap<LegacyPropertyName, StoredColor>(m_Colors, "m_Colors", transfer);
            return;
        }
    }
    TransferMap<core::string, StoredTexEnv>(m_TexEnvs, "m_TexEnvs", transfer);
    TransferMap<core::string, StoredFloat>(m_Floats, "m_Floats", transfer);
    TransferMap<core::string, StoredColor>(m_Colors, "m_Colors", transfer);
}
