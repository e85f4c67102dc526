// The texture properties of the property store: records, their companion vectors and the
// bindings from texture objects, device ids and render-path bindings.

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Shaders/PropertyNameText.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char* kCompanionSuffixes[3] = {"_ST", "_TexelSize", "_HDR"};
constexpr float kScaleOffsetEpsilon = 1e-6f;

int CompanionName(const FastTexturePropertyName& name, TextureCompanion companion)
{
    switch (companion)
    {
    case kTextureCompanionScaleOffset:
        return name.scaleOffsetName;
    case kTextureCompanionTexelSize:
        return name.texelSizeName;
    default:
        return name.hdrName;
    }
}

std::int32_t& CompanionIndex(TexturePropertyRecord& record, TextureCompanion companion)
{
    switch (companion)
    {
    case kTextureCompanionScaleOffset:
        return record.scaleOffsetIndex;
    case kTextureCompanionTexelSize:
        return record.texelSizeIndex;
    default:
        return record.hdrIndex;
    }
}

std::int32_t CompanionIndex(const TexturePropertyRecord& record, TextureCompanion companion)
{
    return CompanionIndex(const_cast<TexturePropertyRecord&>(record), companion);
}

const Vector4f kUnboundTexelSize(1.0f, 1.0f, 1.0f, 1.0f);
const Vector4f kIdentityScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
} // namespace

const char* GetTextureDimensionName(int dimension)
{
    static constexpr const char* kNames[7] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "unknown";
}

int ShaderPropertyStore::FindTextureRecord(int id) const
{
    const int index = Find(id, kShaderPropTexture);
    return index < 0 ? -1 : static_cast<int>(m_Descriptors[index] & kOffsetMask);
}

int ShaderPropertyStore::AddTextureCompanion(int textureName, int companionName, TextureCompanion companion)
{
    int id = companionName;
    if (id == -1)
    {
        core::string name = GetFastPropertyNameText(textureName);
        name += kCompanionSuffixes[companion];
        id = InternPropertyName(name);
    }
    int index = Find(id, kShaderPropVector);
    if (index < 0)
        index = AddProperty(id, kShaderPropVector, 1);
    if (index < 0)
        return -1;
    m_Descriptors[index] |= kCompanionBit;
    return index - m_Bounds[kShaderPropVector];
}

void ShaderPropertyStore::WriteCompanion(int recordOffset, const FastTexturePropertyName& name,
                                         TextureCompanion companion, const Vector4f& value)
{
    if (!MakeOwned())
        return;
    TexturePropertyRecord record = GetTextureRecord(recordOffset);
    std::int32_t& relative = CompanionIndex(record, companion);
    if (relative < 0)
    {
        relative = AddTextureCompanion(name.name, CompanionName(name, companion), companion);
        if (relative < 0)
            return;
        WriteRecord(recordOffset, record);
    }
    std::memcpy(ValueAt(m_Bounds[kShaderPropVector] + relative), &value, sizeof(value));
}

void ShaderPropertyStore::WriteUnboundCompanions(int recordOffset, const FastTexturePropertyName& name)
{
    WriteCompanion(recordOffset, name, kTextureCompanionTexelSize, kUnboundTexelSize);
    WriteCompanion(recordOffset, name, kTextureCompanionHDR, GetTextureHDRDecodeValues(0, false));
}

int ShaderPropertyStore::AddTextureProperty(const FastTexturePropertyName& name)
{
    const int index = AddProperty(name.name, kShaderPropTexture, 1);
    if (index < 0)
        return -1;
    const int offset = static_cast<int>(m_Descriptors[index] & kOffsetMask);
    WriteRecord(offset, TexturePropertyRecord{0, 0, 1, 0, -1, -1, -1, -1});
    WriteCompanion(offset, name, kTextureCompanionScaleOffset, kIdentityScaleOffset);
    WriteUnboundCompanions(offset, name);
    return offset;
}

int ShaderPropertyStore::FindOrAddTextureProperty(const FastTexturePropertyName& name)
{
    const int offset = FindTextureRecord(name.name);
    return offset >= 0 ? offset : AddTextureProperty(name);
}

int ShaderPropertyStore::AddTexturePropertyFromDefault(const FastTexturePropertyName& name, int defaultNameID,
                                                       int declaredDimension)
{
    const int offset = AddTextureProperty(name);
    if (offset < 0)
        return -1;
    TexturePropertyRecord record = GetTextureRecord(offset);
    record.defaultName = defaultNameID;
    record.declaredDimension = declaredDimension;
    WriteRecord(offset, record);
    return offset;
}

TexturePropertyRecord ShaderPropertyStore::GetTextureRecord(int recordOffset) const
{
    TexturePropertyRecord record;
    std::memcpy(&record, m_Data.data() + recordOffset, sizeof(record));
    return record;
}

void ShaderPropertyStore::WriteRecord(int recordOffset, const TexturePropertyRecord& record)
{
    if (MakeOwned())
        std::memcpy(m_Data.data() + recordOffset, &record, sizeof(record));
}

void ShaderPropertyStore::WriteBoundTexture(int recordOffset, int name, std::int32_t textureID, int dimension,
                                            int vrUsage)
{
    TexturePropertyRecord record = GetTextureRecord(recordOffset);
    record.textureID = textureID;
    record.dimension = dimension;
    record.vrUsage = vrUsage;
    if ((textureID != 0 || dimension != 0) && record.declaredDimension != 1 && record.declaredDimension != dimension)
    {
        const core::string message =
            FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                         GetTextureDimensionName(dimension), GetTextureDimensionName(record.declaredDimension),
                         GetFastPropertyNameText(name).c_str());
        ErrorString(message.c_str());
    }
    WriteRecord(recordOffset, record);
}

void ShaderPropertyStore::SetTextureFromObject(int recordOffset, const FastTexturePropertyName& name,
                                               const Texture* texture, bool uploaded)
{
    if (texture == nullptr)
    {
        WriteBoundTexture(recordOffset, name.name, 0, 0, 0);
        WriteUnboundCompanions(recordOffset, name);
        return;
    }
    // Only render textures have a VR usage, and they are not built yet: 0 for every texture.
    WriteBoundTexture(recordOffset, name.name, static_cast<std::int32_t>(texture->GetTextureID()),
                      texture->GetDimension(), 0);
    const int width = uploaded ? texture->GetGLWidth() : texture->GetDataWidth();
    const int height = uploaded ? texture->GetGLHeight() : texture->GetDataHeight();
    const Vector2f texel = texture->GetTexelSize();
    WriteCompanion(recordOffset, name, kTextureCompanionTexelSize,
                   Vector4f(texel.x, texel.y, static_cast<float>(width), static_cast<float>(height)));
    const bool linear = GetActiveColorSpace() == 1 && texture->GetColorSpace() != 0;
    WriteCompanion(recordOffset, name, kTextureCompanionHDR,
                   GetTextureHDRDecodeValues(texture->GetLightmapFormat(), linear));
}

void ShaderPropertyStore::SetTexture(const FastTexturePropertyName& name, const Texture* texture)
{
    const int offset = FindOrAddTextureProperty(name);
    if (offset >= 0)
        SetTextureFromObject(offset, name, texture, true);
}

void ShaderPropertyStore::SetTextureByID(int id, const Texture* texture)
{
    SetTexture(FastTexturePropertyName(id), texture);
}

void ShaderPropertyStore::SetTextureID(int id, std::int32_t textureID, int dimension, int vrUsage)
{
    int offset = FindTextureRecord(id);
    if (offset < 0)
    {
        const int index = AddProperty(id, kShaderPropTexture, 1);
        if (index < 0)
            return;
        offset = static_cast<int>(m_Descriptors[index] & kOffsetMask);
        WriteRecord(offset, TexturePropertyRecord{0, 0, 1, 0, -1, -1, -1, -1});
    }
    WriteBoundTexture(offset, id, textureID, dimension, vrUsage);
}

void ShaderPropertyStore::SetTextureWithExplicitSize(const FastTexturePropertyName& name, std::int32_t textureID,
                                                     int width, int height, float texelWidth, float texelHeight)
{
    const int offset = FindOrAddTextureProperty(name);
    if (offset < 0)
        return;
    if (textureID != 0)
    {
        WriteBoundTexture(offset, name.name, textureID, 2, 0);
        WriteCompanion(offset, name, kTextureCompanionTexelSize,
                       Vector4f(texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height)));
    }
    else
    {
        WriteBoundTexture(offset, name.name, 0, 0, 0);
        WriteCompanion(offset, name, kTextureCompanionTexelSize, kUnboundTexelSize);
    }
    WriteCompanion(offset, name, kTextureCompanionHDR, GetTextureHDRDecodeValues(0, false));
}

void ShaderPropertyStore::SetTextureFromBinding(int recordOffset, const FastTexturePropertyName& name,
                                                const TextureBindingValues* binding)
{
    if (binding == nullptr || binding->textureID == 0)
    {
        SetTextureFromObject(recordOffset, name, nullptr, true);
        return;
    }
    WriteBoundTexture(recordOffset, name.name, binding->textureID, binding->dimension, binding->vrUsage);
    WriteCompanion(recordOffset, name, kTextureCompanionTexelSize, binding->texelSize);
    WriteCompanion(recordOffset, name, kTextureCompanionHDR, binding->hdrDecode);
}

void ShaderPropertyStore::SetTextureFromBinding(const FastTexturePropertyName& name,
                                                const TextureBindingValues* binding)
{
    const int offset = FindOrAddTextureProperty(name);
    if (offset >= 0)
        SetTextureFromBinding(offset, name, binding);
}

void ShaderPropertyStore::SetTextureRecord(int id, const TexturePropertyRecord& record)
{
    const int offset = FindOrAddTextureProperty(FastTexturePropertyName(id));
    if (offset < 0)
        return;
    // Companion indices are positions in one store's vector group: a record from another store
    // would name unrelated vectors, so this store's own resolved indices stay.
    const TexturePropertyRecord own = GetTextureRecord(offset);
    TexturePropertyRecord copy = record;
    copy.scaleOffsetIndex = own.scaleOffsetIndex;
    copy.texelSizeIndex = own.texelSizeIndex;
    copy.hdrIndex = own.hdrIndex;
    WriteRecord(offset, copy);
}

void ShaderPropertyStore::CopyTexturePropertyFrom(int id, const ShaderPropertyStore& source)
{
    const int sourceOffset = source.FindTextureRecord(id);
    if (sourceOffset < 0)
        return;
    const int offset = FindOrAddTextureProperty(FastTexturePropertyName(id));
    if (offset < 0)
        return;
    const TexturePropertyRecord from = source.GetTextureRecord(sourceOffset);
    TexturePropertyRecord record = GetTextureRecord(offset);
    record.textureID = from.textureID;
    record.dimension = from.dimension;
    record.declaredDimension = from.declaredDimension;
    record.vrUsage = from.vrUsage;
    record.defaultName = from.defaultName;
    record.scaleOffsetIndex = record.texelSizeIndex = record.hdrIndex = -1;
    // The source's resolved companions come by name and are resolved here at once.
    const int sourceVectors = source.m_Bounds[kShaderPropVector + 1] - source.m_Bounds[kShaderPropVector];
    for (TextureCompanion companion :
         {kTextureCompanionScaleOffset, kTextureCompanionTexelSize, kTextureCompanionHDR})
    {
        const int relative = CompanionIndex(from, companion);
        if (relative < 0 || relative >= sourceVectors)
            continue;
        const int sourceIndex = source.m_Bounds[kShaderPropVector] + relative;
        CopyVectorFrom(source, sourceIndex);
        const int index = Find(source.m_Names[sourceIndex], kShaderPropVector);
        if (index >= 0)
            CompanionIndex(record, companion) = index - m_Bounds[kShaderPropVector];
    }
    WriteRecord(offset, record);
}

void ShaderPropertyStore::SetTextureAndScaleOffset(const FastTexturePropertyName& name, std::int32_t textureID,
                                                   float scaleX, float scaleY, float offsetX, float offsetY)
{
    const int offset = FindOrAddTextureProperty(name);
    if (offset < 0)
        return;
    TexturePropertyRecord record = GetTextureRecord(offset);
    record.textureID = textureID;
    WriteRecord(offset, record);
    SetTextureScaleOffset(offset, name, scaleX, scaleY, offsetX, offsetY);
}

void ShaderPropertyStore::SetTextureAndScaleOffset(const FastTexturePropertyName& name, const Texture* texture,
                                                   const Vector2f& scale, const Vector2f& offset)
{
    const int record = FindOrAddTextureProperty(name);
    if (record < 0)
        return;
    SetTextureFromObject(record, name, texture, true);
    SetTextureScaleOffset(record, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertyStore::SetTextureAndScaleOffsetByData(const FastTexturePropertyName& name,
                                                         const Texture* texture, const Vector2f& scale,
                                                         const Vector2f& offset)
{
    const int record = FindOrAddTextureProperty(name);
    if (record < 0)
        return;
    SetTextureFromObject(record, name, texture, false);
    SetTextureScaleOffset(record, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertyStore::SetTextureScaleOffset(int recordOffset, const FastTexturePropertyName& name,
                                                float scaleX, float scaleY, float offsetX, float offsetY)
{
    if (std::fabs(scaleX - 1.0f) <= kScaleOffsetEpsilon && std::fabs(scaleY - 1.0f) <= kScaleOffsetEpsilon)
        scaleX = scaleY = 1.0f;
    if (std::fabs(offsetX) <= kScaleOffsetEpsilon && std::fabs(offsetY) <= kScaleOffsetEpsilon)
        offsetX = offsetY = 0.0f;
    WriteCompanion(recordOffset, name, kTextureCompanionScaleOffset, Vector4f(scaleX, scaleY, offsetX, offsetY));
}

void ShaderPropertyStore::SetTextureScaleAndOffset(const FastTexturePropertyName& name, const Vector2f& scale,
                                                   const Vector2f& offset)
{
    const int record = FindOrAddTextureProperty(name);
    if (record >= 0)
        SetTextureScaleOffset(record, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertyStore::SetTextureScaleOffsetComponent(const FastTexturePropertyName& name, int component,
                                                         float value)
{
    if (component < 0 || component > 3)
        return;
    const int record = FindOrAddTextureProperty(name);
    if (record < 0)
        return;
    Vector4f current = kIdentityScaleOffset;
    GetTextureScaleOffset(record, current);
    current[component] = value;
    SetTextureScaleOffset(record, name, current.x, current.y, current.z, current.w);
}

void ShaderPropertyStore::SetTextureSTVector(int recordOffset, const FastTexturePropertyName& name,
                                             const Vector4f& value)
{
    WriteCompanion(recordOffset, name, kTextureCompanionScaleOffset, value);
}

void ShaderPropertyStore::SetTextureTexelSizeVector(int recordOffset, const FastTexturePropertyName& name,
                                                    const Vector4f& value)
{
    WriteCompanion(recordOffset, name, kTextureCompanionTexelSize, value);
}

void ShaderPropertyStore::SetTextureHDRVector(int recordOffset, const FastTexturePropertyName& name,
                                              const Vector4f& value)
{
    WriteCompanion(recordOffset, name, kTextureCompanionHDR, value);
}

bool ShaderPropertyStore::GetTextureScaleOffset(int recordOffset, Vector4f& out) const
{
    return GetTextureCompanion(recordOffset, kTextureCompanionScaleOffset, out);
}

bool ShaderPropertyStore::GetTextureCompanion(int recordOffset, TextureCompanion companion, Vector4f& out) const
{
    const int relative = CompanionIndex(GetTextureRecord(recordOffset), companion);
    if (relative < 0 || m_Bounds[kShaderPropVector] + relative >= m_Bounds[kShaderPropVector + 1])
        return false;
    out = GetRawVectorAt(m_Bounds[kShaderPropVector] + relative);
    return true;
}
