#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/PropertyNameText.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kElementSizes[kShaderPropKindCount] = {4, 16, 64, 32, 4};

template <typename T>
bool InsertAt(dynamic_array<T>& array, int index, const T& value)
{
    // Doubling keeps repeated appends amortised; the container's own growth may be exact.
    if (array.size() == array.capacity() &&
        !array.reserve(array.capacity() * 2 > array.size() + 1 ? array.capacity() * 2 : array.size() + 1))
        return false;
    return array.insert(array.begin() + index, value) != nullptr;
}
} // namespace

ShaderPropertyStore::ShaderPropertyStore(MemLabelIdentifier label)
    : m_Label(label), m_Names(label), m_Descriptors(label), m_Data(label)
{
}

ShaderPropertyStore::ShaderPropertyStore(MemLabelIdentifier label, const ShaderPropertyStore& source)
    : m_Label(label), m_Names(source.m_Names, label), m_Descriptors(source.m_Descriptors, label),
      m_Data(source.m_Data, label)
{
    std::memcpy(m_Bounds, source.m_Bounds, sizeof(m_Bounds));
}

ShaderPropertyStore* ShaderPropertyStore::CreateCopy(MemLabelIdentifier label,
                                                     const ShaderPropertyStore& source)
{
    void* memory =
        AllocateWithLabel(sizeof(ShaderPropertyStore), 16, label, kAllocDefault, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) ShaderPropertyStore(label, source);
}

void ShaderPropertyStore::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelIdentifier label = m_Label;
    this->~ShaderPropertyStore();
    FreeWithLabel(this, label);
}

void ShaderPropertyStore::CopyFrom(const ShaderPropertyStore& source)
{
    if (&source == this)
        return;
    std::memcpy(m_Bounds, source.m_Bounds, sizeof(m_Bounds));
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Descriptors.assign(source.m_Descriptors.begin(), source.m_Descriptors.end());
    m_Data.assign(source.m_Data.begin(), source.m_Data.end());
}

void ShaderPropertyStore::Clear(bool keepMemory)
{
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    m_Names.clear();
    m_Descriptors.clear();
    m_Data.clear();
    if (!keepMemory)
    {
        m_Names.shrink_to_fit();
        m_Descriptors.shrink_to_fit();
        m_Data.shrink_to_fit();
    }
}

int ShaderPropertyStore::Find(int id, ShaderPropertyKind kind) const
{
    for (int i = m_Bounds[kind]; i < m_Bounds[kind + 1]; ++i)
        if (m_Names[i] == id)
            return i;
    return -1;
}

bool ShaderPropertyStore::HasProperty(int id) const
{
    for (int i = 0; i < GetPropertyCount(); ++i)
        if (m_Names[i] == id)
            return true;
    return false;
}

int ShaderPropertyStore::AddProperty(int id, ShaderPropertyKind kind, int count)
{
    if (kind < 0 || kind >= kShaderPropKindCount || count < 1 || count > 1023)
        return -1;
    const std::uint32_t offset = static_cast<std::uint32_t>(m_Data.size());
    const std::uint32_t bytes = static_cast<std::uint32_t>(count) * kElementSizes[kind];
    if (offset + bytes >= kMaxDataSize)
    {
        const core::string message = FormatString(
            "Shader property '%s' does not fit: the values of one property sheet must stay below 1 MiB",
            GetFastPropertyNameText(id).c_str());
        ErrorString(message.c_str());
        return -1;
    }
    const int index = m_Bounds[kind + 1];
    const std::uint32_t descriptor = offset | (static_cast<std::uint32_t>(count) << 20);
    if (!m_Data.resize(offset + bytes, 0))
        return -1;
    if (!InsertAt(m_Names, index, static_cast<std::int32_t>(id)))
    {
        m_Data.resize(offset);
        return -1;
    }
    if (!InsertAt(m_Descriptors, index, descriptor))
    {
        m_Names.erase(m_Names.begin() + index);
        m_Data.resize(offset);
        return -1;
    }
    for (int k = kind + 1; k <= kShaderPropKindCount; ++k)
        ++m_Bounds[k];
    return index;
}

int ShaderPropertyStore::FindOrAddProperty(int id, ShaderPropertyKind kind, int count, int flags)
{
    if ((flags & kShaderPropFlagAppend) == 0)
    {
        const int found = Find(id, kind);
        if (found >= 0)
            return found;
    }
    return AddProperty(id, kind, count);
}

int ShaderPropertyStore::SetFloat(int id, int flags, float value)
{
    const int index = FindOrAddProperty(id, kShaderPropFloat, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kShaderPropFlagColor)
        m_Descriptors[index] |= kColorBit;
    std::memcpy(ValueAt(index), &value, sizeof(value));
    return index;
}

int ShaderPropertyStore::SetVector(int id, const Vector4f& value, int flags)
{
    const int index = FindOrAddProperty(id, kShaderPropVector, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kShaderPropFlagColor)
        m_Descriptors[index] |= kColorBit;
    std::memcpy(ValueAt(index), &value, sizeof(value));
    return index;
}

int ShaderPropertyStore::SetVectorComponent(int id, int component, const Vector4f& defaultValue, int flags,
                                            float value)
{
    if (component < 0 || component > 3)
        return -1;
    const int found = (flags & kShaderPropFlagAppend) ? -1 : Find(id, kShaderPropVector);
    Vector4f vector = found >= 0 ? GetVectorAt(found) : defaultValue;
    vector[component] = value;
    return SetVector(id, vector, found >= 0 ? (flags & ~kShaderPropFlagAppend) : flags);
}

float ShaderPropertyStore::GetFloatAt(int index) const
{
    float value;
    std::memcpy(&value, ValueAt(index), sizeof(value));
    return value;
}

Vector4f ShaderPropertyStore::GetVectorAt(int index) const
{
    Vector4f value;
    std::memcpy(&value, ValueAt(index), sizeof(value));
    return value;
}

int ShaderPropertyStore::FindTextureRecord(int id) const
{
    const int index = Find(id, kShaderPropTexture);
    return index < 0 ? -1 : static_cast<int>(m_Descriptors[index] & kOffsetMask);
}

int ShaderPropertyStore::AddScaleOffsetCompanion(int textureName, int companionName)
{
    int id = companionName;
    if (id == -1)
    {
        core::string name = GetFastPropertyNameText(textureName);
        name += "_ST";
        id = InternPropertyName(name);
    }
    int index = Find(id, kShaderPropVector);
    if (index < 0)
    {
        index = AddProperty(id, kShaderPropVector, 1);
        if (index < 0)
            return -1;
        const Vector4f identity(1.0f, 1.0f, 0.0f, 0.0f);
        std::memcpy(ValueAt(index), &identity, sizeof(identity));
    }
    m_Descriptors[index] |= kCompanionBit;
    return index - m_Bounds[kShaderPropVector];
}

int ShaderPropertyStore::AddTextureProperty(const FastTexturePropertyName& name)
{
    // The companion first: adding a vector moves the texture group, not the record's bytes.
    const int companion = AddScaleOffsetCompanion(name.name, name.scaleOffsetName);
    const int index = AddProperty(name.name, kShaderPropTexture, 1);
    if (index < 0)
        return -1;
    const int offset = static_cast<int>(m_Descriptors[index] & kOffsetMask);
    WriteRecord(offset, TexturePropertyRecord{0, 0, 1, 0, -1, companion, -1, -1});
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
    std::memcpy(m_Data.data() + recordOffset, &record, sizeof(record));
}

void ShaderPropertyStore::SetTextureAndScaleOffset(const FastTexturePropertyName& name,
                                                   std::int32_t textureID, float scaleX, float scaleY,
                                                   float offsetX, float offsetY)
{
    const int offset = FindOrAddTextureProperty(name);
    if (offset < 0)
        return;
    TexturePropertyRecord record = GetTextureRecord(offset);
    record.textureID = textureID;
    WriteRecord(offset, record);
    SetTextureScaleOffset(offset, name, scaleX, scaleY, offsetX, offsetY);
}

void ShaderPropertyStore::SetTextureScaleOffset(int recordOffset, const FastTexturePropertyName& name,
                                                float scaleX, float scaleY, float offsetX, float offsetY)
{
    TexturePropertyRecord record = GetTextureRecord(recordOffset);
    if (record.scaleOffsetIndex < 0)
    {
        const int companion = AddScaleOffsetCompanion(name.name, name.scaleOffsetName);
        if (companion < 0)
            return;
        record.scaleOffsetIndex = companion;
        WriteRecord(recordOffset, record);
    }
    const Vector4f value(scaleX, scaleY, offsetX, offsetY);
    std::memcpy(ValueAt(m_Bounds[kShaderPropVector] + record.scaleOffsetIndex), &value, sizeof(value));
}

bool ShaderPropertyStore::GetTextureScaleOffset(int recordOffset, Vector4f& out) const
{
    const TexturePropertyRecord record = GetTextureRecord(recordOffset);
    if (record.scaleOffsetIndex < 0)
        return false;
    out = GetVectorAt(m_Bounds[kShaderPropVector] + record.scaleOffsetIndex);
    return true;
}
