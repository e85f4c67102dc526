#include "Runtime/Graphics/Materials/Material.h"

#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/Texture.h"

namespace
{
constexpr ClassID kTextureClassID = 27;
} // namespace

void Material::PrepareToWrite()
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    EnsureSharedMaterialData();
    UnshareMaterialData();
}

void Material::SetFloat(int id, float value)
{
    if (float* saved = m_SavedProperties.FindFloat(id))
        *saved = value;
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetFloat(id, 0, value);
    OnPropertyChanged(id);
}

float Material::GetFloat(int id)
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    if (m_SharedMaterialData == nullptr)
        return 0.0f;
    const int index = m_SharedMaterialData->properties.Find(id, kShaderPropFloat);
    return index >= 0 ? m_SharedMaterialData->properties.GetFloatAt(index) : 0.0f;
}

void Material::SetColor(int id, const ColorRGBAf& color)
{
    if (ColorRGBAf* saved = m_SavedProperties.FindColor(id))
        *saved = color;
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetVector(id, Vector4f(color.r, color.g, color.b, color.a), 0);
    OnPropertyChanged(id);
}

ColorRGBAf Material::GetColor(int id)
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    if (m_SharedMaterialData == nullptr)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const int index = m_SharedMaterialData->properties.Find(id, kShaderPropVector);
    if (index < 0)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4f value = m_SharedMaterialData->properties.GetVectorAt(index);
    return ColorRGBAf(value.x, value.y, value.z, value.w);
}

void Material::SetVector(int id, const Vector4f& value)
{
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetVector(id, value, 0);
    OnPropertyChanged(id);
}

void Material::SetColorComponent(int id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (ColorRGBAf* saved = m_SavedProperties.FindColor(id))
        (&saved->r)[component] = value;
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetVectorComponent(id, component, Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                                                            0, value);
    OnPropertyChanged(id);
}

void Material::SetTexture(int id, InstanceID texture)
{
    if (MoxelTexEnv* saved = m_SavedProperties.FindTexEnv(id))
        saved->m_Texture = PPtr<Object>(texture);
    const Shader* shader = m_Shader.GetIfOfType();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    PrepareToWrite();
    if (m_SharedMaterialData == nullptr)
        return;
    const Texture* bound =
        texture != 0
            ? static_cast<const Texture*>(InstanceIDToObjectOfType(texture, GetCoreClassType(kTextureClassID)))
            : nullptr;
    m_SharedMaterialData->properties.SetTexture(FastTexturePropertyName(id), bound);
    OnPropertyChanged(id);
}

Object* Material::GetTexture(int id) const
{
    const MoxelTexEnv* saved = m_SavedProperties.FindTexEnv(id);
    if (saved == nullptr || saved->m_Texture.IsNull())
        return nullptr;
    return InstanceIDToObjectOfType(saved->m_Texture.GetInstanceID(), GetCoreClassType(kTextureClassID));
}

void Material::SetTextureScaleAndOffset(int id, const Vector2f& scale, const Vector2f& offset)
{
    if (MoxelTexEnv* saved = m_SavedProperties.FindTexEnv(id))
    {
        saved->m_Scale = scale;
        saved->m_Offset = offset;
    }
    PrepareToWrite();
    if (m_SharedMaterialData == nullptr)
        return;
    m_SharedMaterialData->properties.SetTextureScaleAndOffset(FastTexturePropertyName(id), scale, offset);
    OnPropertyChanged(id);
}

void Material::SetTextureScaleOffsetComponent(int id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (MoxelTexEnv* saved = m_SavedProperties.FindTexEnv(id))
    {
        float* fields[4] = {&saved->m_Scale.x, &saved->m_Scale.y, &saved->m_Offset.x, &saved->m_Offset.y};
        *fields[component] = value;
    }
    PrepareToWrite();
    if (m_SharedMaterialData == nullptr)
        return;
    m_SharedMaterialData->properties.SetTextureScaleOffsetComponent(FastTexturePropertyName(id), component, value);
    OnPropertyChanged(id);
}

Vector4f Material::GetTextureScaleAndOffset(int id)
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    if (m_SharedMaterialData != nullptr)
    {
        const ShaderPropertyStore& store = m_SharedMaterialData->properties;
        const int record = store.FindTextureRecord(id);
        if (record >= 0)
        {
            Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
            store.GetTextureScaleOffset(record, scaleOffset);
            return scaleOffset;
        }
    }
    if (const MoxelTexEnv* saved = m_SavedProperties.FindTexEnv(id))
        return Vector4f(saved->m_Scale.x, saved->m_Scale.y, saved->m_Offset.x, saved->m_Offset.y);
    return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

bool Material::HasProperty(int id)
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->properties.HasProperty(id);
}

void Material::SetMatrix(int id, const Matrix4x4f& value)
{
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetMatrix(id, value, 0);
    OnPropertyChanged(id);
}

Matrix4x4f Material::GetMatrix(int id)
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    Matrix4x4f value;
    value.SetIdentity();
    if (m_SharedMaterialData == nullptr)
        return value;
    const int index = m_SharedMaterialData->properties.Find(id, kShaderPropMatrix);
    return index >= 0 ? m_SharedMaterialData->properties.GetMatrixAt(index) : value;
}

void Material::SetBuffer(int id, std::uint32_t bufferHandle)
{
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetBuffer(id, bufferHandle, 0);
    OnPropertyChanged(id);
}

void Material::SetFloatArray(int id, const float* values, int count)
{
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetArray(id, kShaderPropFloat, values, count);
    OnPropertyChanged(id);
}

void Material::SetVectorArray(int id, const Vector4f* values, int count)
{
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetArray(id, kShaderPropVector, values, count);
    OnPropertyChanged(id);
}

void Material::SetMatrixArray(int id, const Matrix4x4f* values, int count)
{
    PrepareToWrite();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetArray(id, kShaderPropMatrix, values, count);
    OnPropertyChanged(id);
}

const std::uint8_t* Material::GetArray(int id, ShaderPropertyKind kind, int& count)
{
    count = 0;
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    if (m_SharedMaterialData == nullptr || kind < kShaderPropFloat || kind > kShaderPropMatrix)
        return nullptr;
    const ShaderPropertyStore& store = m_SharedMaterialData->properties;
    const int index = store.Find(id, kind);
    if (index < 0)
        return nullptr;
    count = store.GetElementCountAt(index);
    return store.GetValuesAt(index);
}

void Material::EnableKeyword(const core::string& name)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (m_SharedMaterialData == nullptr)
        return;
    const int index = RegisterShaderKeyword(name);
    if (m_SharedMaterialData->keywords.IsEnabled(index))
        return;
    m_SharedMaterialData->keywords.Enable(index);
    m_SharedMaterialData->keywords.ToString(m_ShaderKeywords);
    m_SharedMaterialData->SetFlag(kStateDirty);
}

void Material::DisableKeyword(const core::string& name)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (m_SharedMaterialData == nullptr)
        return;
    const int index = RegisterShaderKeyword(name);
    if (!m_SharedMaterialData->keywords.IsEnabled(index))
        return;
    m_SharedMaterialData->keywords.Disable(index);
    m_SharedMaterialData->keywords.ToString(m_ShaderKeywords);
    m_SharedMaterialData->SetFlag(kStateDirty);
}

bool Material::IsKeywordEnabled(const core::string& name) const
{
    const int index = RegisterShaderKeyword(name);
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->keywords.IsEnabled(index);
}

void Material::SetKeywordSet(const ShaderKeywordSet& keywords)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (m_SharedMaterialData == nullptr || m_SharedMaterialData->keywords == keywords)
        return;
    m_SharedMaterialData->keywords = keywords;
    keywords.ToString(m_ShaderKeywords);
    m_SharedMaterialData->SetFlag(kStateDirty);
}

void Material::SetKeywordsFromString(const core::string& names)
{
    ShaderKeywordSet keywords;
    keywords.FromString(names);
    SetKeywordSet(keywords);
}

void Material::CopySettingsFrom(Material& source)
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    m_ShaderKeywords.assign(source.m_ShaderKeywords.c_str(), source.m_ShaderKeywords.size());
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    EnsureSharedMaterialData();
    UnshareMaterialData();
    const SharedMaterialData* from = source.m_SharedMaterialData;
    if (m_SharedMaterialData == nullptr || from == nullptr || from == m_SharedMaterialData)
        return;
    m_SharedMaterialData->keywords = from->keywords;
    m_SharedMaterialData->overrideTags.assign(from->overrideTags.begin(), from->overrideTags.end());
    m_SharedMaterialData->disabledPasses.assign(from->disabledPasses.begin(), from->disabledPasses.end());
    if (from->HasFlag(kInstancingEnabled))
        m_SharedMaterialData->SetFlag(kInstancingEnabled);
    else
        m_SharedMaterialData->ClearFlag(kInstancingEnabled);
}

void Material::LerpProperties(Material& from, Material& to, float t)
{
    for (Material* material : {&from, &to})
        if (material->m_SharedMaterialData == nullptr || !material->m_SharedMaterialData->IsBuilt())
            material->BuildProperties();
    PrepareToWrite();
    if (m_SharedMaterialData == nullptr || from.m_SharedMaterialData == nullptr || to.m_SharedMaterialData == nullptr)
        return;
    m_SharedMaterialData->properties.LerpFloatsAndVectors(from.m_SharedMaterialData->properties,
                                                          to.m_SharedMaterialData->properties, t);
}

void Material::CopyPropertiesFromMaterial(Material& source)
{
    m_SavedProperties.m_TexEnvs = source.m_SavedProperties.m_TexEnvs;
    m_SavedProperties.m_Floats = source.m_SavedProperties.m_Floats;
    m_SavedProperties.m_Colors = source.m_SavedProperties.m_Colors;
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (source.m_SharedMaterialData == nullptr || !source.m_SharedMaterialData->IsBuilt())
        source.BuildProperties();
    if (m_SharedMaterialData != nullptr && source.m_SharedMaterialData != nullptr)
    {
        m_SharedMaterialData->properties.CopyFrom(source.m_SharedMaterialData->properties);
        m_SharedMaterialData->SetFlag(kPropertiesBuilt);
        if (m_SharedMaterialData->shader == nullptr)
            m_SharedMaterialData->shader = GetShader();
    }
    CopySettingsFrom(source);
    UnshareMaterialData();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->SetFlag(kStateDirty);
}
