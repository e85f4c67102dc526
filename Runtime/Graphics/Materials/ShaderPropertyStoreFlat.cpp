// The property store as a whole: its hashes, its flat form for the render thread, and blending.

#include <cstring>

#include <xxhash.h>

#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kStoreHashSeed = 0x8F37154B;
constexpr std::uint64_t kFlatHeaderBytes = 6 * sizeof(std::int32_t);
constexpr std::uint64_t kFlatTrailerBytes = 2 * sizeof(std::uint32_t);
constexpr std::uint32_t kElementSizes[kShaderPropKindCount] = {4, 16, 64, 32, 4};

void RefuseBlock(const char* why)
{
    const core::string message = FormatString("Shader property block refused: %s", why);
    ErrorString(message.c_str());
}
} // namespace

std::uint32_t ShaderPropertyStore::ComputeHash()
{
    if (GetPropertyCount() == 0)
    {
        m_FullHash = m_LayoutHash = 0;
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(GetPropertyCount());
    std::uint32_t hash = XXH32(m_Names.data(), count * sizeof(std::int32_t), kStoreHashSeed);
    hash = XXH32(m_Descriptors.data(), count * sizeof(std::uint32_t), hash);
    m_LayoutHash = hash;
    m_FullHash = XXH32(m_Data.data(), m_Data.size(), hash);
    return m_FullHash;
}

void ShaderPropertyStore::SerializeTo(std::uint8_t* destination) const
{
    const std::size_t count = static_cast<std::size_t>(GetPropertyCount());
    std::uint8_t* out = destination;
    std::memcpy(out, m_Bounds, sizeof(m_Bounds));
    out += sizeof(m_Bounds);
    if (count != 0)
    {
        std::memcpy(out, m_Names.data(), count * sizeof(std::int32_t));
        std::memcpy(out + count * sizeof(std::int32_t), m_Descriptors.data(), count * sizeof(std::uint32_t));
    }
    out += count * (sizeof(std::int32_t) + sizeof(std::uint32_t));
    if (!m_Data.empty())
        std::memcpy(out, m_Data.data(), m_Data.size());
    out += m_Data.size();
    std::memcpy(out, &m_FullHash, sizeof(m_FullHash));
    std::memcpy(out + sizeof(m_FullHash), &m_LayoutHash, sizeof(m_LayoutHash));
}

bool ShaderPropertyStore::DeserializeInPlace(const std::uint8_t* block, std::uint64_t size)
{
    Clear(false);
    if (block == nullptr || size < kFlatHeaderBytes + kFlatTrailerBytes)
    {
        RefuseBlock("shorter than its header");
        return false;
    }
    int bounds[kShaderPropKindCount + 1];
    std::memcpy(bounds, block, sizeof(bounds));
    if (bounds[0] != 0)
    {
        RefuseBlock("its first group does not start at 0");
        return false;
    }
    for (int k = 0; k < kShaderPropKindCount; ++k)
        if (bounds[k + 1] < bounds[k])
        {
            RefuseBlock("its group bounds are out of order");
            return false;
        }
    const std::uint64_t count = static_cast<std::uint32_t>(bounds[kShaderPropKindCount]);
    if (8 * count + kFlatHeaderBytes + kFlatTrailerBytes > size)
    {
        RefuseBlock("its property count passes the block's end");
        return false;
    }
    const std::uint64_t dataSize = size - 8 * count - kFlatHeaderBytes - kFlatTrailerBytes;
    if (dataSize >= kMaxDataSize)
    {
        RefuseBlock("its values pass 1 MiB");
        return false;
    }
    const std::uint8_t* names = block + kFlatHeaderBytes;
    const std::uint8_t* descriptors = names + 4 * count;
    const std::uint8_t* data = descriptors + 4 * count;
    if (reinterpret_cast<std::uintptr_t>(block) % alignof(std::int32_t) != 0)
    {
        RefuseBlock("it is not aligned to 4 bytes");
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i)
    {
        std::uint32_t descriptor;
        std::memcpy(&descriptor, descriptors + 4 * i, sizeof(descriptor));
        int kind = 0;
        while (static_cast<std::uint64_t>(bounds[kind + 1]) <= i)
            ++kind;
        const std::uint64_t elements = (descriptor >> 20) & 0x3FF;
        const std::uint64_t end = (descriptor & kOffsetMask) + elements * kElementSizes[kind];
        if (elements == 0 || end > dataSize)
        {
            RefuseBlock("a property's values lie past its data");
            return false;
        }
    }
    std::memcpy(m_Bounds, bounds, sizeof(m_Bounds));
    // Views: the store reads the block in place and copies an array before it would write it.
    m_Names.assign_external(reinterpret_cast<std::int32_t*>(const_cast<std::uint8_t*>(names)), count);
    m_Descriptors.assign_external(reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(descriptors)), count);
    m_Data.assign_external(const_cast<std::uint8_t*>(data), dataSize);
    std::memcpy(&m_FullHash, block + size - kFlatTrailerBytes, sizeof(m_FullHash));
    std::memcpy(&m_LayoutHash, block + size - sizeof(m_LayoutHash), sizeof(m_LayoutHash));
    return true;
}

void ShaderPropertyStore::LerpFloatsAndVectors(const ShaderPropertyStore& from, const ShaderPropertyStore& to,
                                               float t)
{
    const bool linear = GetActiveColorSpace() == 1;
    for (int i = from.GetGroupBegin(kShaderPropFloat); i < from.GetGroupEnd(kShaderPropFloat); ++i)
    {
        const int id = from.GetNameAt(i);
        const int other = to.Find(id, kShaderPropFloat);
        const float b = other >= 0 ? to.GetRawFloatAt(other) : 0.0f;
        float value = from.GetRawFloatAt(i) * (1.0f - t) + b * t;
        if (from.IsColorAt(i))
        {
            // SetFloat with the colour flag converts back into the working space.
            if (linear)
                value = LinearToGammaSpace(value);
            SetFloat(id, kShaderPropFlagColor, value);
        }
        else
            SetFloat(id, 0, value);
    }
    for (int i = from.GetGroupBegin(kShaderPropVector); i < from.GetGroupEnd(kShaderPropVector); ++i)
    {
        const int id = from.GetNameAt(i);
        const int other = to.Find(id, kShaderPropVector);
        const Vector4f a = from.GetRawVectorAt(i);
        const Vector4f b = other >= 0 ? to.GetRawVectorAt(other) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        Vector4f value;
        for (int c = 0; c < 4; ++c)
            value[c] = a[c] * (1.0f - t) + b[c] * t;
        if (from.IsColorAt(i))
        {
            if (linear)
                for (int c = 0; c < 3; ++c)
                    value[c] = LinearToGammaSpace(value[c]);
            SetVector(id, value, kShaderPropFlagColor);
        }
        else
            SetVector(id, value, 0);
    }
}
