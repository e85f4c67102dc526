#include "Runtime/Graphics/Mesh/MeshStrips.h"

#include "Runtime/Geometry/TriangleStripifier.h"

namespace
{
template <class Index>
bool IsTriangle(Index a, Index b, Index c)
{
    return a != b && b != c && a != c;
}

template <class Index>
std::uint32_t CountTriangles(const Index* strip, std::int32_t count)
{
    std::uint32_t triangles = 0;
    for (std::int32_t j = 0; j + 2 < count; ++j)
        triangles += IsTriangle(strip[j], strip[j + 1], strip[j + 2]) ? 1 : 0;
    return triangles;
}

template <class Index, class Out>
void Unroll(const Index* strip, std::int32_t count, Out* out)
{
    for (std::int32_t j = 0; j + 2 < count; ++j)
    {
        const Index a = strip[j];
        const Index b = strip[j + 1];
        const Index c = strip[j + 2];
        if (!IsTriangle(a, b, c))
            continue;
        *out++ = static_cast<Out>(j % 2 == 0 ? a : b);
        *out++ = static_cast<Out>(j % 2 == 0 ? b : a);
        *out++ = static_cast<Out>(c);
    }
}

template <class Index, class Out>
bool AppendUnrolled(const Index* strip, std::int32_t count, dynamic_array<Out>& out)
{
    const size_t before = out.size();
    if (!out.resize(before + 3ull * CountTriangles(strip, count)))
        return false;
    Unroll(strip, count, out.data() + before);
    return true;
}
} // namespace

std::uint32_t CountTrianglesInStrip(const std::uint16_t* strip, std::int32_t count)
{
    return CountTriangles(strip, count);
}

std::uint32_t CountTrianglesInStrip(const std::uint32_t* strip, std::int32_t count)
{
    return CountTriangles(strip, count);
}

void Destripify(const std::uint16_t* strip, std::int32_t count, std::uint16_t* out)
{
    Unroll(strip, count, out);
}

void Destripify(const std::uint16_t* strip, std::int32_t count, std::uint32_t* out)
{
    Unroll(strip, count, out);
}

void Destripify(const std::int32_t* strip, std::int32_t count, std::uint32_t* out)
{
    Unroll(strip, count, out);
}

bool AppendDestripified(const std::uint16_t* strip, std::int32_t count, dynamic_array<std::uint16_t>& out)
{
    return AppendUnrolled(strip, count, out);
}

bool AppendDestripified(const std::uint16_t* strip, std::int32_t count, dynamic_array<std::uint32_t>& out)
{
    return AppendUnrolled(strip, count, out);
}

bool AppendDestripified(const std::uint32_t* strip, std::int32_t count, dynamic_array<std::uint32_t>& out)
{
    return AppendUnrolled(strip, count, out);
}

bool Stripify(const std::uint32_t* triangleIndices, std::int32_t indexCount, dynamic_array<std::int32_t>& out)
{
    out.clear();
    if (indexCount <= 0 || triangleIndices == nullptr)
        return false;
    TriangleStripifier stripifier(kMemTempAlloc);
    StripifierInput input = {static_cast<std::uint32_t>(indexCount / 3), triangleIndices, nullptr};
    StripifierResult result = {};
    if (!stripifier.Init(input) || !stripifier.Compute(result) || result.stripCount != 1)
        return false;
    const std::uint32_t* first = result.stripIndices;
    const std::uint32_t length = result.stripLengths[0];
    if (!out.resize(length))
    {
        out.clear();
        return false;
    }
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = static_cast<std::int32_t>(first[i]);
    return true;
}
