#include "Runtime/Renderers/LineGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/RobustAffineInverse.h"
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
    if (loop)
        return 2 * (positionCount + 1) + 2 * corners * positionCount;
    std::uint64_t count = 2 * positionCount + 2 * corners * (positionCount >= 2 ? positionCount - 2 : 0);
    if (numCapVertices > 0)
        count += 4 * static_cast<std::uint64_t>(numCapVertices) + 8;
    return count;
}

namespace
{
ColorRGBA32 ToColor32(const ColorRGBAf& c)
{
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// One edge of the strip: the two vertices across the line at one point.
struct StripEdge
{
    Vector3f left, right;
    Vector3f normal, tangent;
    ColorRGBA32 color;
    float u;
};

class StripWriter
{
public:
    StripWriter(void* vertices, bool lit) : m_Out(static_cast<std::uint8_t*>(vertices)), m_Lit(lit) {}

    void Write(const StripEdge& edge)
    {
        WriteVertex(edge, edge.left, 0.0f);
        WriteVertex(edge, edge.right, 1.0f);
    }

private:
    void WriteVertex(const StripEdge& edge, const Vector3f& position, float v)
    {
        // Plain: position, colour, uv. Lit: position, normal, colour, uv, tangent.
        std::memcpy(m_Out, &position, 12);
        std::uint8_t* rest = m_Out + 12;
        if (m_Lit)
        {
            std::memcpy(rest, &edge.normal, 12);
            rest += 12;
            const float tangent[4] = {edge.tangent.x, edge.tangent.y, edge.tangent.z, -1.0f};
            std::memcpy(m_Out + 36, tangent, 16);
        }
        std::memcpy(rest, &edge.color, 4);
        const float uv[2] = {edge.u, v};
        std::memcpy(rest + 4, uv, 8);
        m_Out += m_Lit ? kLineLitVertexStride : kLineVertexStride;
    }

    std::uint8_t* m_Out;
    bool m_Lit;
};
} // namespace

void BuildLineGeometry(void* vertices, LineParameters* parameters, const Matrix4x4f& objectToCamera,
                       const Matrix4x4f& cameraToWorld, const Vector3f* positions, std::int32_t pointCount, bool loop)
{
    if (pointCount < 2)
        return;
    // A loop's last point is its first again.
    const std::int32_t distinct = loop ? pointCount - 1 : pointCount;
    auto point = [&](std::int32_t i) { return objectToCamera.MultiplyPoint3(positions[i % distinct]); };
    const int corners = std::max(0, parameters->numCornerVertices);
    const int caps = loop ? 0 : std::max(0, parameters->numCapVertices);
    AnimationCurve::Cache widthCache;
    StripWriter writer(vertices, parameters->generateLightingData);

    for (std::int32_t i = 0; i < pointCount; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(pointCount - 1);
        const Vector3f here = point(i);
        // The direction along the line at this point: from the previous point to the next (the
        // wrap-around neighbours of a loop).
        Vector3f previous = i > 0 ? point(i - 1) : (loop ? point(distinct - 1) : here);
        Vector3f next = i + 1 < pointCount ? point(i + 1) : (loop ? point(1) : here);
        Vector3f along = next - previous;
        if (SqrMagnitude(along) < 1e-20f)
            along = Vector3f(1, 0, 0);
        // Across the line and the view ray through the point: the strip faces the camera.
        Vector3f across = Cross(along, here);
        if (SqrMagnitude(across) < 1e-20f)
            across = Cross(along, Vector3f(0, 0, 1));
        const float curveWidth =
            parameters->widthCurve.GetKeyCount() == 0 ? 1.0f : parameters->widthCurve.Evaluate(t, &widthCache);
        const float halfWidth = 0.5f * parameters->widthMultiplier * curveWidth;
        const Vector3f offset = Normalize(across) * halfWidth;

        StripEdge edge;
        edge.left = cameraToWorld.MultiplyPoint3(here - offset);
        edge.right = cameraToWorld.MultiplyPoint3(here + offset);
        edge.normal = Normalize(cameraToWorld.MultiplyVector3(-here));
        edge.tangent = Normalize(cameraToWorld.MultiplyVector3(along));
        edge.color = ToColor32(parameters->colorGradient.Evaluate(t));
        edge.u = t;

        const bool end = !loop && (i == 0 || i == pointCount - 1);
        const bool joint = loop ? i > 0 : !end;
        // An open line's caps: 2 * caps + 4 vertices at each end.
        const int repeats = (caps > 0 && end) ? caps + 2 : 0;
        if (i == 0)
            for (int r = 0; r < repeats; ++r)
                writer.Write(edge);
        writer.Write(edge);
        if (joint)
            for (int r = 0; r < corners; ++r)
                writer.Write(edge);
        if (i == pointCount - 1 && i != 0)
            for (int r = 0; r < repeats; ++r)
                writer.Write(edge);
    }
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
