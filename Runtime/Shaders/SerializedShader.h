#pragma once
// The stored form of a shader asset: its declared properties with their defaults, its sub-shaders
// (tags and level of detail), its names, fallback and named dependencies. Every record has one
// Transfer body for all visitors. Tag maps are held as sorted (tag id, value id) pairs from the
// tag table and stored as "map"s of strings in byte-wise name order.
//
// Passes (render state and GPU programs) are not part of this build: a sub-shader is stored with
// an empty pass list, and reading one whose stored pass list is not empty marks the record as
// unreadable (HasUnreadablePasses), because the bytes that follow cannot be located.

#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/ShaderTags.h"

typedef ShaderTagIDMap ShaderTagMap;

// A "vector" whose padding after the last element belongs to the array itself (the align flag
// sits on its "Array" node), as the shader records store their lists.
template <typename T>
struct AlignedArrayRef
{
    dynamic_array<T>& array;
};

template <typename T>
struct SerializeTraits<AlignedArrayRef<T>>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(AlignedArrayRef<T>& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data.array, kNoMetaFlags);
        transfer.Align();
    }
};

template <class TransferFunction, typename T>
void TransferAlignedArray(TransferFunction& transfer, dynamic_array<T>& array, const char* name)
{
    AlignedArrayRef<T> reference{array};
    transfer.Transfer(reference, name);
}

struct SerializedTextureProperty
{
    MOXEL_DECLARE_SERIALIZE(SerializedTextureProperty)
    core::string m_DefaultName;
    std::int32_t m_TexDim = 1;
};

enum SerializedPropertyType : std::int32_t
{
    kSerializedPropColor = 0,
    kSerializedPropVector = 1,
    kSerializedPropFloat = 2,
    kSerializedPropRange = 3,
    kSerializedPropTexture = 4,
};

struct SerializedProperty
{
    MOXEL_DECLARE_SERIALIZE(SerializedProperty)
    core::string m_Name;
    core::string m_Description;
    dynamic_array<core::string> m_Attributes{kMemShader};
    std::int32_t m_Type = 0;
    std::uint32_t m_Flags = 0;
    float m_DefValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SerializedTextureProperty m_DefTexture;
};

struct SerializedProperties
{
    MOXEL_DECLARE_SERIALIZE(SerializedProperties)
    dynamic_array<SerializedProperty> m_Props{kMemShader};
};

// Stands in for the pass record, which this build does not hold.
struct SerializedPass
{
    MOXEL_DECLARE_SERIALIZE(SerializedPass)
};

struct SerializedTagMap
{
    MOXEL_DECLARE_SERIALIZE(SerializedTagMap)
    ShaderTagMap tags{kMemShader};
};

struct SerializedSubShader
{
    MOXEL_DECLARE_SERIALIZE(SerializedSubShader)
    dynamic_array<SerializedPass> m_Passes{kMemShader};
    SerializedTagMap m_Tags;
    std::int32_t m_LOD = 0;
};

struct SerializedShaderDependency
{
    MOXEL_DECLARE_SERIALIZE(SerializedShaderDependency)
    core::string from;
    core::string to;
};

struct SerializedShader
{
    MOXEL_DECLARE_SERIALIZE(SerializedShader)
    SerializedProperties m_PropInfo;
    dynamic_array<SerializedSubShader> m_SubShaders{kMemShader};
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    dynamic_array<SerializedShaderDependency> m_Dependencies{kMemShader};
    bool m_DisableNoSubshadersMessage = false;

    // True after a read met a sub-shader with stored passes.
    bool HasUnreadablePasses() const;
};
