#pragma once
// The stored form of a shader asset: its declared properties with their defaults, its sub-shaders
// (passes, tags and level of detail), its names, fallback and named dependencies. Every record
// has one Transfer body for all visitors.

#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/SerializedShaderFields.h"
#include "Runtime/Shaders/SerializedTagMap.h"
#include "Runtime/Shaders/ShaderTags.h"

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
};
