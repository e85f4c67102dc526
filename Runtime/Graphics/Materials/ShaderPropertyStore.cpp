#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ActiveColorSpace.h"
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

bool InLinearSpace()
{
    return GetActiveColorSpace() == 1;
}

// Arrays hold at most 1023 elements (the descriptor's count field): more is cut with a warning.
int CapArrayCount(int id, int count)
{
    if (count <= ShaderPropertyStore::kMaxArraySize)
        return count;
    const core::string message = FormatString("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                                              GetFastPropertyNameText(id).c_str(), count,
                                              ShaderPropertyStore::kMaxArraySize);
    WarningString(message.c_str());
    return ShaderPropertyStore::kMaxArraySize;
}

Vector4f ConvertColor(Vector4f value, float (*convert)(float))
{
    value.x = convert(value.x);
    value.y = convert(value.y);
    value.z = convert(value.z);
    return value;
}
} // namespace

ShaderPropertyStore::ShaderPropertyStore(MemLabelIdentifier label)
    : m_Label(label), m_Names(label), m_Descriptors(label), m_Data(label)
{
}

ShaderPropertyStore::ShaderPropertyStore(MemLabelIdentifier label, const ShaderPropertyStore& source)
    : m_Label(label), m_Names(source.m_Names, label), m_Descriptors(source.m_Descriptors, label),
      m_Data(source.m_Data, label), m_FullHash(source.m_FullHash), m_LayoutHash(source.m_LayoutHash),
      m_FlagByte(source.m_FlagByte)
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

ShaderPropertyStore* ShaderPropertyStore::Create(MemLabelIdentifier label)
{
    void* memory =
        AllocateWithLabel(sizeof(ShaderPropertyStore), 16, label, kAllocDefault, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) ShaderPropertyStore(label);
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
    m_FullHash = source.m_FullHash;
    m_LayoutHash = source.m_LayoutHash;
    m_FlagByte = source.m_FlagByte;
}

void ShaderPropertyStore::Clear(bool keepMemory)
{
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    m_Names.clear();
    m_Descriptors.clear();
    m_Data.clear();
    m_FullHash = 0;
    m_LayoutHash = 0;
    if (!keepMemory)
    {
        m_Names.shrink_to_fit();
        m_Descriptors.shrink_to_fit();
        m_Data.shrink_to_fit();
    }
}

void ShaderPropertyStore::ReserveProperties(int count)
{
    if (count <= 0)
        return;
    m_Names.reserve(static_cast<std::size_t>(count));
    m_Descriptors.reserve(static_cast<std::size_t>(count));
}

void ShaderPropertyStore::ReserveData(std::uint32_t bytes)
{
    m_Data.reserve(bytes < kMaxDataSize ? bytes : kMaxDataSize);
}

bool ShaderPropertyStore::MakeOwned()
{
    // Reserving a borrowed array copies it into storage of its own.
    return (m_Names.owns_data() || m_Names.reserve(m_Names.size())) &&
           (m_Descriptors.owns_data() || m_Descriptors.reserve(m_Descriptors.size())) &&
           (m_Data.owns_data() || m_Data.reserve(m_Data.size()));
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
    if (kind < 0 || kind >= kShaderPropKindCount || count < 1 || count > kMaxArraySize || !MakeOwned())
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
    if (!MakeOwned())
        return -1;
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
    if (IsColorAt(index) && InLinearSpace())
        value = GammaToLinearSpace(value);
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
    const Vector4f stored = IsColorAt(index) && InLinearSpace() ? ConvertColor(value, &GammaToLinearSpace) : value;
    std::memcpy(ValueAt(index), &stored, sizeof(stored));
    return index;
}

int ShaderPropertyStore::SetVectorComponent(int id, int component, const Vector4f& defaultValue, int flags,
                                            float value)
{
    if (component < 0 || component > 3 || !MakeOwned())
        return -1;
    const bool linear = InLinearSpace();
    const int found = (flags & kShaderPropFlagAppend) ? -1 : Find(id, kShaderPropVector);
    Vector4f vector = found >= 0 ? GetRawVectorAt(found)
                      : (flags & kShaderPropFlagColor) && linear ? ConvertColor(defaultValue, &GammaToLinearSpace)
                                                                  : defaultValue;
    const int index = found >= 0 ? found : FindOrAddProperty(id, kShaderPropVector, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kShaderPropFlagColor)
        m_Descriptors[index] |= kColorBit;
    vector[component] = IsColorAt(index) && linear && component < 3 ? GammaToLinearSpace(value) : value;
    std::memcpy(ValueAt(index), &vector, sizeof(vector));
    return index;
}

int ShaderPropertyStore::SetMatrix(int id, const Matrix4x4f& value, int flags)
{
    const int index = FindOrAddProperty(id, kShaderPropMatrix, 1, flags & kShaderPropFlagAppend);
    if (index >= 0)
        std::memcpy(ValueAt(index), value.m_Data, sizeof(value.m_Data));
    return index;
}

int ShaderPropertyStore::SetBuffer(int id, std::uint32_t bufferHandle, int flags)
{
    const int index = FindOrAddProperty(id, kShaderPropBuffer, 1, flags & kShaderPropFlagAppend);
    if (index >= 0)
        std::memcpy(ValueAt(index), &bufferHandle, sizeof(bufferHandle));
    return index;
}

int ShaderPropertyStore::SetArray(int id, ShaderPropertyKind kind, const void* values, int count)
{
    if (count <= 0 || kind < kShaderPropFloat || kind > kShaderPropMatrix)
        return -1;
    count = CapArrayCount(id, count);
    const int index = FindOrAddProperty(id, kind, count, 0);
    if (index < 0)
        return -1;
    const int existing = GetElementCountAt(index);
    if (existing < count)
    {
        const core::string message =
            FormatString("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                         GetFastPropertyNameText(id).c_str(), count, existing);
        WarningString(message.c_str());
        count = existing;
    }
    const std::size_t bytes = static_cast<std::size_t>(count) * kElementSizes[kind];
    if (values != nullptr)
        std::memcpy(ValueAt(index), values, bytes);
    else
        std::memset(ValueAt(index), 0, bytes);
    return index;
}

int ShaderPropertyStore::AddArrayIfMissing(int id, ShaderPropertyKind kind, int count)
{
    if (count <= 0 || kind < 0 || kind >= kShaderPropKindCount)
        return -1;
    const int found = Find(id, kind);
    if (found >= 0)
        return found;
    count = CapArrayCount(id, count);
    return AddProperty(id, kind, count);
}

float ShaderPropertyStore::GetRawFloatAt(int index) const
{
    float value;
    std::memcpy(&value, ValueAt(index), sizeof(value));
    return value;
}

Vector4f ShaderPropertyStore::GetRawVectorAt(int index) const
{
    Vector4f value;
    std::memcpy(&value, ValueAt(index), sizeof(value));
    return value;
}

float ShaderPropertyStore::GetFloatAt(int index) const
{
    const float value = GetRawFloatAt(index);
    return IsColorAt(index) && InLinearSpace() ? LinearToGammaSpace(value) : value;
}

Vector4f ShaderPropertyStore::GetVectorAt(int index) const
{
    const Vector4f value = GetRawVectorAt(index);
    return IsColorAt(index) && InLinearSpace() ? ConvertColor(value, &LinearToGammaSpace) : value;
}

Matrix4x4f ShaderPropertyStore::GetMatrixAt(int index, int element) const
{
    Matrix4x4f value;
    std::memcpy(value.m_Data, ValueAt(index) + static_cast<std::size_t>(element) * sizeof(value.m_Data),
                sizeof(value.m_Data));
    return value;
}

std::uint32_t ShaderPropertyStore::GetBufferAt(int index) const
{
    std::uint32_t value;
    std::memcpy(&value, ValueAt(index), sizeof(value));
    return value;
}

void ShaderPropertyStore::CopyVectorFrom(const ShaderPropertyStore& source, int sourceIndex)
{
    const int index = FindOrAddProperty(source.m_Names[sourceIndex], kShaderPropVector, 1, 0);
    if (index < 0)
        return;
    // The stored bytes: the source's value is already in the working colour space.
    const Vector4f raw = source.GetRawVectorAt(sourceIndex);
    std::memcpy(ValueAt(index), &raw, sizeof(raw));
    m_Descriptors[index] |= source.m_Descriptors[sourceIndex] & (kColorBit | kCompanionBit);
}
