#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <cmath>
#include <cstring>

namespace
{
std::uint64_t ByteCount(std::uint64_t items, std::uint32_t bits)
{
    return (items * bits + 7) / 8;
}

// Writes and reads items of up to 32 bits at consecutive stream positions.
class BitWriter
{
public:
    explicit BitWriter(std::uint8_t* bytes) : m_Bytes(bytes) {}
    void Write(std::uint32_t value, std::uint32_t bits)
    {
        for (std::uint32_t b = 0; b < bits; ++b, ++m_Position)
            if ((value >> b) & 1u)
                m_Bytes[m_Position / 8] |= static_cast<std::uint8_t>(1u << (m_Position % 8));
    }

private:
    std::uint8_t* m_Bytes;
    std::uint64_t m_Position = 0;
};

class BitReader
{
public:
    BitReader(const std::uint8_t* bytes, std::uint64_t position) : m_Bytes(bytes), m_Position(position) {}
    std::uint32_t Read(std::uint32_t bits)
    {
        std::uint32_t value = 0;
        for (std::uint32_t b = 0; b < bits; ++b, ++m_Position)
            value |= static_cast<std::uint32_t>((m_Bytes[m_Position / 8] >> (m_Position % 8)) & 1u) << b;
        return value;
    }

private:
    const std::uint8_t* m_Bytes;
    std::uint64_t m_Position;
};

std::uint32_t SignificantBits(std::uint32_t value)
{
    std::uint32_t bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// On any vector type: clang instantiates the integer members of the float vector too when the class
// is instantiated explicitly, though their constraints leave them out.
template <class Vector, class T>
void EncodeIntegers(Vector& vector, const T* data, int count)
{
    vector.m_Data.clear();
    vector.m_NumItems = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    std::uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = data[i] > largest ? data[i] : largest;
    vector.m_BitSize = static_cast<std::uint8_t>(SignificantBits(largest));
    if (vector.m_BitSize == 0 || !vector.m_Data.resize(ByteCount(vector.m_NumItems, vector.m_BitSize)))
        return;
    std::memset(vector.m_Data.data(), 0, vector.m_Data.size());
    BitWriter writer(vector.m_Data.data());
    for (int i = 0; i < count; ++i)
        writer.Write(data[i], vector.m_BitSize);
}

template <class Vector, class T>
bool DecodeIntegers(const Vector& vector, T* out)
{
    if (!vector.IsWellFormed())
        return false;
    BitReader reader(vector.m_Data.data(), 0);
    for (std::uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = static_cast<T>(vector.m_BitSize == 0 ? 0 : reader.Read(vector.m_BitSize));
    return true;
}
} // namespace

template <bool kFloat>
bool PackedBitVector<kFloat>::IsWellFormed() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= ByteCount(m_NumItems, m_BitSize);
}

template <bool kFloat>
void PackedBitVector<kFloat>::EncodeFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount,
                                           int bitSize, bool adjustBitSize)
    requires kFloat
{
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(data);
    auto item = [&](int chunk, int i) {
        float value;
        std::memcpy(&value, bytes + static_cast<std::ptrdiff_t>(chunk) * chunkStride + i * sizeof(float),
                    sizeof(float));
        return value;
    };
    float low = INFINITY;
    float high = -INFINITY;
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float x = item(c, i);
            low = x < low ? x : low;
            high = x > high ? x : high;
        }
    const std::int64_t count = itemsPerChunk > 0 && chunkCount > 0 ? std::int64_t(itemsPerChunk) * chunkCount : 0;
    m_Range = count != 0 ? high - low : 0.0f;
    if (adjustBitSize && m_Range > 0)
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    // A tiny range may take the adjusted size to 0 or below: one bit still tells the ends apart.
    bitSize = bitSize < 1 ? 1 : bitSize > kMaxBitSize ? kMaxBitSize : bitSize;
    if (count == 0 || !(low < high))
        bitSize = 0;
    m_Start = count != 0 ? low : 0.0f;
    m_BitSize = static_cast<std::uint8_t>(bitSize);
    m_NumItems = static_cast<std::uint32_t>(count);
    m_Data.clear();
    if (bitSize == 0 || !m_Data.resize(ByteCount(m_NumItems, m_BitSize)))
        return;
    std::memset(m_Data.data(), 0, m_Data.size());
    const float scale = m_Range > 0 ? 1.0f / m_Range : 0.0f;
    const std::uint32_t maxCode = (1u << bitSize) - 1u;
    BitWriter writer(m_Data.data());
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            float v = (item(c, i) - m_Start) * scale;
            // NaN fails both comparisons and codes as 0.
            v = v < 0.0f || !(v == v) ? 0.0f : (v < 1.0f ? v : 1.0f);
            std::uint32_t code = static_cast<std::uint32_t>(v * static_cast<float>(maxCode) + 0.5f);
            code = code > maxCode ? maxCode : code;
            writer.Write(code, m_BitSize);
        }
}

template <bool kFloat>
bool PackedBitVector<kFloat>::DecodeFloats(float* out, int itemsPerChunk, int chunkStride, int startItem,
                                           int chunkCount) const
    requires kFloat
{
    if (!IsWellFormed() || itemsPerChunk <= 0 || startItem < 0)
        return false;
    if (chunkCount < 0)
        chunkCount = static_cast<int>(m_NumItems / static_cast<std::uint32_t>(itemsPerChunk));
    if (static_cast<std::uint64_t>(startItem) + std::uint64_t(itemsPerChunk) * std::uint64_t(chunkCount) >
        m_NumItems)
        return false;
    double step = m_Range;
    if (m_BitSize != 0)
        step /= static_cast<double>((std::uint64_t(1) << m_BitSize) - 1);
    BitReader reader(m_Data.data(), static_cast<std::uint64_t>(startItem) * m_BitSize);
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(out);
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const std::uint32_t code = m_BitSize != 0 ? reader.Read(m_BitSize) : 0;
            const float value = static_cast<float>(code * step + m_Start);
            std::memcpy(bytes + static_cast<std::ptrdiff_t>(c) * chunkStride + i * sizeof(float), &value,
                        sizeof(float));
        }
    return true;
}

template <bool kFloat>
void PackedBitVector<kFloat>::EncodeInts16(const std::uint16_t* data, int count)
    requires(!kFloat)
{
    EncodeIntegers(*this, data, count);
}

template <bool kFloat>
void PackedBitVector<kFloat>::EncodeInts32(const std::uint32_t* data, int count)
    requires(!kFloat)
{
    EncodeIntegers(*this, data, count);
}

template <bool kFloat>
bool PackedBitVector<kFloat>::DecodeInts16(std::uint16_t* out) const
    requires(!kFloat)
{
    return DecodeIntegers(*this, out);
}

template <bool kFloat>
bool PackedBitVector<kFloat>::DecodeInts32(std::uint32_t* out) const
    requires(!kFloat)
{
    return DecodeIntegers(*this, out);
}

template struct PackedBitVector<true>;
template struct PackedBitVector<false>;

void PackedQuaternionArray::EncodeQuaternions(const Quaternionf* data, int count)
{
    m_NumItems = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    m_Data.clear();
    if (m_NumItems == 0 || !m_Data.resize(4ull * m_NumItems))
        return;
    std::memset(m_Data.data(), 0, m_Data.size());
    BitWriter writer(m_Data.data());
    for (std::uint32_t q = 0; q < m_NumItems; ++q)
    {
        const float components[4] = {data[q].x, data[q].y, data[q].z, data[q].w};
        int largest = 0;
        for (int i = 1; i < 4; ++i)
            if (std::fabs(components[i]) > std::fabs(components[largest]))
                largest = i;
        writer.Write(static_cast<std::uint32_t>(largest | (components[largest] < 0 ? 4 : 0)), 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const std::uint32_t bits = i == (largest + 1) % 4 ? 9 : 10;
            float v = (components[i] + 1.0f) * 0.5f;
            v = v < 0.0f || !(v == v) ? 0.0f : (v > 1.0f ? 1.0f : v);
            writer.Write(static_cast<std::uint32_t>(v * static_cast<float>((1u << bits) - 1)), bits);
        }
    }
}

bool PackedQuaternionArray::DecodeQuaternions(Quaternionf* out) const
{
    if (m_Data.size() < 4ull * m_NumItems)
        return false;
    BitReader reader(m_Data.data(), 0);
    for (std::uint32_t q = 0; q < m_NumItems; ++q)
    {
        const std::uint32_t flags = reader.Read(3);
        const int largest = static_cast<int>(flags & 3);
        float components[4] = {};
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const std::uint32_t bits = i == static_cast<int>(((flags & 7) + 1) % 4) ? 9 : 10;
            const std::uint32_t code = reader.Read(bits);
            components[i] = static_cast<float>(code / (double((1u << bits) - 1) * 0.5) - 1.0);
            sum += components[i] * components[i];
        }
        const float rest = 1.0f - sum;
        components[largest] = std::sqrt(rest > 0.0f ? rest : 0.0f);
        if ((flags & 4) != 0)
            components[largest] = -components[largest];
        out[q] = Quaternionf{components[0], components[1], components[2], components[3]};
    }
    return true;
}
