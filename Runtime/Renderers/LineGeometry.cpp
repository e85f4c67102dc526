#include "Runtime/Renderers/LineGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/RobustAffineInverse.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Renderers/LineParameters.h"

LinePositionsBlock* LinePositionsBlock::Create(MemLabelIdentifier label)
{
    return MOXEL_NEW(LinePositionsBlock, label, label);
}

void LinePositionsBlock::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelIdentifier blockLabel = label;
        MOXEL_DELETE(this, blockLabel);
    }
}

std::uint64_t CalculateLineVertexCount(std::uint64_t positionCount, int numCornerVertices, int numCapVertices,
                                       bool loop)
{
    const std::uint64_t corners = static_cast<std::uint64_t>(std::max(0, numCornerVertices));
    // A loop emits its first point again at the end, and every emitted point of a loop is a corner.
    if (loop)
        return (2 + 2 * corners) * (positionCount + 1);
    std::uint64_t count = 2 * positionCount + 2 * corners * (positionCount >= 2 ? positionCount - 2 : 0);
    if (numCapVertices > 0)
        count += 4 * static_cast<std::uint64_t>(numCapVertices) + 8;
    return count;
}

namespace
{
constexpr float kPi = 3.14159265358979f;

Vector2f Normalized2(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    // A segment along the view ray through its point has no normal; any finite one keeps the strip
    // drawable.
    if (!(length > 1e-20f))
        return Vector2f(0.0f, 1.0f);
    return Vector2f(x / length, y / length);
}

Vector2f Rotate2(const Vector2f& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

float Length2Squared(const Vector2f& v)
{
    return v.x * v.x + v.y * v.y;
}

// The offset of a joint between the edge lines of its arriving (a) and leaving (b) segments, both
// unit normals pointing to one side: their intersection, pulled back to a when the normals are
// nearly equal or nearly opposite, at most 4 long.
Vector2f ComputeLineMiter(const Vector2f& a, const Vector2f& b)
{
    const float sa = std::clamp(a.x / -a.y, -100000.0f, 100000.0f);
    const float sb = std::clamp(-b.x / b.y, -100000.0f, 100000.0f);
    if (!(std::fabs(sa - sb) >= 1e-5f))
        return a;
    const float ia = a.y - sa * a.x, ib = b.y - sb * b.x;
    const float x = (ib - ia) / (sa - sb);
    const float y = sa * x + ia;
    const Vector2f sum(a.x + b.x, a.y + b.y), difference(a.x - b.x, a.y - b.y);
    const float f = std::min(std::min(std::max(0.0f, 50.0f * Length2Squared(sum)), 1.0f),
                             std::max(0.0f, 50.0f * Length2Squared(difference)));
    Vector2f result(a.x + f * (x - a.x), a.y + f * (y - a.y));
    const float length = std::sqrt(Length2Squared(result));
    if (length > 4.0f)
        result = Vector2f(result.x * 4.0f / length, result.y * 4.0f / length);
    return result;
}

// The working arrays of one build, in one temporary block.
struct LineBuildState
{
    Vector4f* points;
    float* lengths;
    Vector2f* normals;
    Vector2f* miters;
};

ColorRGBA32 ToColor32(const ColorRGBAf& c)
{
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::floor(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f + 0.5f));
    };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// Writes vertices in line space, carried to world space: plain (position, colour, uv) or lit
// (position, normal, colour, uv, tangent).
class StripWriter
{
public:
    StripWriter(void* vertices, bool lit, const Matrix4x4f& lineToWorld)
        : m_Out(static_cast<std::uint8_t*>(vertices)), m_Lit(lit), m_LineToWorld(lineToWorld)
    {
        m_Normal = Vector3f(lineToWorld.Get(0, 2), lineToWorld.Get(1, 2), lineToWorld.Get(2, 2));
    }

    void Begin(ColorRGBA32 color, float u)
    {
        m_Color = color;
        m_U = u;
    }

    void Vertex(const Vector2f& xy, float z, float v, const Vector2f& tangentSource)
    {
        const Vector3f position = m_LineToWorld.MultiplyPoint3(Vector3f(xy.x, xy.y, z));
        std::memcpy(m_Out, &position, 12);
        std::uint8_t* rest = m_Out + 12;
        if (m_Lit)
        {
            std::memcpy(rest, &m_Normal, 12);
            rest += 12;
            float tangent[4];
            for (int row = 0; row < 3; ++row)
                tangent[row] =
                    tangentSource.y * m_LineToWorld.Get(row, 0) + tangentSource.x * m_LineToWorld.Get(row, 1);
            tangent[3] = 1.0f;
            std::memcpy(m_Out + 36, tangent, 16);
        }
        std::memcpy(rest, &m_Color, 4);
        const float uv[2] = {m_U, v};
        std::memcpy(rest + 4, uv, 8);
        m_Out += m_Lit ? kLineLitVertexStride : kLineVertexStride;
    }

    void Pair(const Vector2f& first, float firstV, const Vector2f& second, float secondV, float z,
              const Vector2f& tangentSource)
    {
        Vertex(first, z, firstV, tangentSource);
        Vertex(second, z, secondV, tangentSource);
    }

private:
    std::uint8_t* m_Out;
    bool m_Lit;
    const Matrix4x4f& m_LineToWorld;
    Vector3f m_Normal;
    ColorRGBA32 m_Color{};
    float m_U = 0.0f;
};

Vector2f XY(const Vector4f& p)
{
    return Vector2f(p.x, p.y);
}

Vector2f Offset(const Vector4f& p, const Vector2f& direction, float scale)
{
    return Vector2f(p.x + direction.x * scale, p.y + direction.y * scale);
}

// A half circle of caps + 1 steps from P + N*hw to P - N*hw around the end point.
void WriteCap(StripWriter& writer, const Vector4f& p, const Vector2f& normal, float halfWidth, int caps, bool end)
{
    const int steps = caps + 1;
    const bool flip = (p.z > 0.0f) ? !end : end;
    const float step = (flip ? -kPi : kPi) / static_cast<float>(steps);
    for (int j = 0; j <= steps; ++j)
    {
        const Vector2f rim = Offset(p, Rotate2(normal, static_cast<float>(j) * step), halfWidth);
        const float v = static_cast<float>(j) / static_cast<float>(steps);
        if (flip)
            writer.Pair(XY(p), 0.5f, rim, v, p.z, normal);
        else
            writer.Pair(rim, v, XY(p), 0.5f, p.z, normal);
    }
}
} // namespace

void BuildLineGeometry(void* vertices, LineParameters* parameters, const Matrix4x4f& objectToCamera,
                       const Matrix4x4f& cameraToWorld, const Vector3f* positions, std::int32_t pointCount, bool loop)
{
    if (pointCount < 2)
        return;
    // A loop is built as the open line last, first, second, ..., last, first, second, of which the
    // points first .. first are emitted.
    const std::size_t slots = static_cast<std::size_t>(pointCount) + (loop ? 2 : 0);
    const std::size_t inputs = loop ? static_cast<std::size_t>(pointCount) - 1 : static_cast<std::size_t>(pointCount);
    LineBuildState* state = nullptr;
    BatchAllocator batch;
    batch.Allocate(state, 1);
    batch.AllocateField(reinterpret_cast<void*>(offsetof(LineBuildState, points)), 0, sizeof(Vector4f), slots, 16);
    batch.AllocateField(reinterpret_cast<void*>(offsetof(LineBuildState, lengths)), 0, sizeof(float), slots,
                        alignof(float));
    batch.AllocateField(reinterpret_cast<void*>(offsetof(LineBuildState, normals)), 0, sizeof(Vector2f), slots,
                        alignof(Vector2f));
    batch.AllocateField(reinterpret_cast<void*>(offsetof(LineBuildState, miters)), 0, sizeof(Vector2f), slots,
                        alignof(Vector2f));
    if (!batch.Commit(kMemTempAlloc))
        return;
    Vector4f* points = state->points;
    float* lengths = state->lengths;
    Vector2f* normals = state->normals;
    Vector2f* miters = state->miters;

    const std::size_t first = loop ? 1 : 0;
    for (std::size_t i = 0; i < inputs; ++i)
    {
        const Vector3f& p = positions[i];
        const Matrix4x4f& m = objectToCamera;
        points[first + i] = Vector4f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                                     m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                                     m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3),
                                     m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3));
    }
    if (loop)
    {
        points[0] = points[slots - 3];
        points[slots - 2] = points[1];
        points[slots - 1] = points[2];
    }

    // Segment lengths; the two duplicated segments at a loop's ends do not count.
    auto difference = [&](std::size_t from, std::size_t to) {
        const Vector4f& a = points[from];
        const Vector4f& b = points[to];
        return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    };
    float total = 0.0f;
    lengths[0] = 0.0f;
    for (std::size_t j = 1; j < slots; ++j)
    {
        const bool counts = !loop || (j >= 2 && j <= slots - 2);
        const Vector4f d = difference(j - 1, j);
        lengths[j] = counts ? std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w) : 0.0f;
        total += lengths[j];
    }

    // Each slot's normal from the segment arriving at it (slot 0: the first segment), a
    // degenerate segment borrowing the following one's direction or the last good one.
    const int alignment = parameters->alignment;
    Vector3f lastGood(1.0f, 0.0f, 0.0f);
    for (std::size_t j = 0; j < slots; ++j)
    {
        auto good = [](const Vector4f& d) { return d.x * d.x + d.y * d.y + d.z * d.z >= 1e-6f; };
        Vector4f d = j == 0 ? difference(0, 1) : difference(j - 1, j);
        if (good(d))
            lastGood = Vector3f(d.x, d.y, d.z);
        else
        {
            const std::size_t from = j == 0 ? 1 : j;
            if (from + 1 < slots && good(difference(from, from + 1)))
            {
                d = difference(from, from + 1);
                lastGood = Vector3f(d.x, d.y, d.z);
            }
        }
        const Vector3f dir = lastGood;
        if (alignment == 1)
            normals[j] = Normalized2(dir.y, -dir.x);
        else
        {
            auto away = [](float v) { return v >= 0.0f ? std::max(v, 0.01f) : std::min(v, -0.01f); };
            const Vector3f q(away(points[j].x), away(points[j].y), away(points[j].z));
            normals[j] = Normalized2(q.y * dir.z - q.z * dir.y, q.z * dir.x - q.x * dir.z);
        }
    }
    for (std::size_t k = 0; k + 2 < slots; ++k)
        miters[k] = ComputeLineMiter(Vector2f(-normals[k + 1].x, -normals[k + 1].y),
                                     Vector2f(-normals[k + 2].x, -normals[k + 2].y));

    const float totalLength = std::max(total, 1e-6f);
    const std::size_t emitBegin = loop ? 1 : 0, emitEnd = loop ? slots - 1 : slots;
    const std::size_t emitted = emitEnd - emitBegin;
    const int textureMode = parameters->textureMode;
    const float uScale = textureMode == 1 ? totalLength
                         : textureMode == 3 ? static_cast<float>(emitted - 1)
                                            : 1.0f;
    const int corners = std::max(0, parameters->numCornerVertices);
    const int caps = std::max(0, parameters->numCapVertices);
    AnimationCurve::Cache widthCache;
    StripWriter writer(vertices, parameters->generateLightingData, cameraToWorld);

    float distance = 0.0f;
    for (std::size_t i = 0; i < emitBegin; ++i)
        distance += lengths[i];
    for (std::size_t i = emitBegin; i < emitEnd; ++i)
    {
        distance += lengths[i];
        const std::size_t k = i - emitBegin;
        const float t = (textureMode == 2 || textureMode == 3)
                            ? static_cast<float>(k) / static_cast<float>(emitted - 1)
                            : distance / totalLength;
        const float tc = std::clamp(t, 0.0f, 1.0f);
        const float curveWidth = parameters->widthCurve.Evaluate(tc, &widthCache);
        const float halfWidth = 0.5f * curveWidth * parameters->widthMultiplier;
        writer.Begin(ToColor32(parameters->colorGradient.Evaluate(tc)), t * uScale);

        const Vector4f& p = points[i];
        const Vector2f& n = normals[std::min(i + 1, slots - 1)];
        if (i == 0 && caps > 0)
            WriteCap(writer, p, n, halfWidth, caps, false);
        const bool inner = i > 0 && i + 1 < slots;
        if (inner && corners > 0)
        {
            // The inner side stays at the miter point; the outer side sweeps from the arriving to
            // the leaving normal at the full width.
            const float a = std::atan2(normals[i].y, normals[i].x);
            const float b = std::atan2(normals[i + 1].y, normals[i + 1].x);
            float delta = b - a;
            if (delta < -kPi)
                delta += 2.0f * kPi;
            else if (delta > kPi)
                delta -= 2.0f * kPi;
            float side = delta >= 0.0f ? -1.0f : 1.0f;
            if (p.z > 0.0f)
                side = -side;
            const Vector2f base = Offset(p, miters[i - 1], side * halfWidth);
            const float reach = side * 2.0f * halfWidth;
            for (int step = 0; step <= corners; ++step)
            {
                const Vector2f turn = Rotate2(normals[i], static_cast<float>(step) * delta / static_cast<float>(corners));
                const Vector2f arc(base.x + reach * turn.x, base.y + reach * turn.y);
                if (reach < 0.0f)
                    writer.Pair(arc, 1.0f, base, 0.0f, p.z, Vector2f(base.x - arc.x, base.y - arc.y));
                else
                    writer.Pair(base, 1.0f, arc, 0.0f, p.z, Vector2f(arc.x - base.x, arc.y - base.y));
            }
        }
        else if (inner)
        {
            Vector2f m = miters[i - 1];
            auto average = [](const Vector2f& x, const Vector2f& y) {
                return Vector2f(0.5f * (x.x + y.x), 0.5f * (x.y + y.y));
            };
            if (lengths[i + 1] < halfWidth && i + 2 < slots)
                m = average(m, miters[i]);
            else if (lengths[i] < halfWidth && i > 1 && (!loop || i + 2 < slots))
                m = average(m, miters[i - 2]);
            writer.Pair(Offset(p, m, halfWidth), 1.0f, Offset(p, m, -halfWidth), 0.0f, p.z, n);
        }
        else
            writer.Pair(Offset(p, n, -halfWidth), 1.0f, Offset(p, n, halfWidth), 0.0f, p.z, n);
        if (i + 1 == slots && caps > 0)
            WriteCap(writer, p, n, halfWidth, caps, true);
    }
    MOXEL_FREE(kMemTempAlloc, state);
}

void CalculateLineBounds(const Vector3f* positions, std::size_t count, float widthMultiplier, bool useWorldSpace,
                         const Matrix4x4f& worldMatrix, AABB& worldBounds, AABB& localBounds)
{
    const Vector3f translation(worldMatrix.Get(0, 3), worldMatrix.Get(1, 3), worldMatrix.Get(2, 3));
    AABB box(useWorldSpace ? translation : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (count != 0)
    {
        MinMaxAABB range;
        for (std::size_t i = 0; i < count; ++i)
            range.Encapsulate(positions[i]);
        const float grow = 0.5f * widthMultiplier;
        box = AABB((range.m_Min + range.m_Max) * 0.5f, (range.m_Max - range.m_Min) * 0.5f + Vector3f(grow, grow, grow));
    }
    if (useWorldSpace)
    {
        worldBounds = box;
        Matrix4x4f inverse = InvertAffineRobust(worldMatrix);
        inverse.Get(0, 3) = inverse.Get(1, 3) = inverse.Get(2, 3) = 0.0f;
        TransformAABB(AABB(box.m_Center - translation, box.m_Extent), inverse, localBounds);
    }
    else
    {
        localBounds = box;
        TransformAABB(box, worldMatrix, worldBounds);
    }
}
