#include "Kits/PhysX/PxConvexHull.h"

#include <cfloat>
#include <utility>

namespace physx
{
namespace
{
constexpr int kInside = -1;
constexpr int kOnHull = -2;

struct HullFace
{
    PxU32 v[3];
    PxVec3 normal;
    float offset;
    bool alive;
};

struct HullBuilder
{
    const PxVec3* points;
    PxU32 count;
    float epsilon;
    dynamic_array<HullFace> faces{kMemPhysics};
    dynamic_array<int> pointFace = dynamic_array<int>(kMemPhysics);
    dynamic_array<float> pointDistance = dynamic_array<float>(kMemPhysics);

    float Distance(const HullFace& face, PxU32 point) const
    {
        return face.normal.dot(points[point]) - face.offset;
    }

    bool AddFace(PxU32 a, PxU32 b, PxU32 c)
    {
        HullFace face;
        face.v[0] = a;
        face.v[1] = b;
        face.v[2] = c;
        PxVec3 n = (points[b] - points[a]).cross(points[c] - points[a]);
        const float length = n.magnitude();
        face.normal = length > 0.0f ? n * (1.0f / length) : PxVec3();
        face.offset = face.normal.dot(points[a]);
        face.alive = true;
        return faces.push_back(face);
    }

    // The face among [first, faces.size()) that point is farthest outside of.
    void Assign(PxU32 point, PxU32 firstFace)
    {
        int best = kInside;
        float bestDistance = epsilon;
        for (PxU32 f = firstFace; f < faces.size(); ++f)
        {
            if (!faces[f].alive)
                continue;
            const float d = Distance(faces[f], point);
            if (d > bestDistance)
            {
                bestDistance = d;
                best = static_cast<int>(f);
            }
        }
        pointFace[point] = best;
        pointDistance[point] = bestDistance;
    }

    static bool HasEdge(const HullFace& face, PxU32 a, PxU32 b)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (face.v[i] == a && face.v[(i + 1) % 3] == b)
                return true;
        }
        return false;
    }

    bool AddPoint(PxU32 eye)
    {
        dynamic_array<PxU32> visible(kMemPhysics);
        for (PxU32 f = 0; f < faces.size(); ++f)
        {
            if (faces[f].alive && Distance(faces[f], eye) > epsilon)
            {
                if (!visible.push_back(f))
                    return false;
            }
        }
        // Horizon: edges of visible faces whose neighbour across the edge is not visible.
        dynamic_array<PxU32> horizon(kMemPhysics);
        for (PxU32 f : visible)
        {
            for (int i = 0; i < 3; ++i)
            {
                const PxU32 a = faces[f].v[i];
                const PxU32 b = faces[f].v[(i + 1) % 3];
                bool shared = false;
                for (PxU32 g : visible)
                    shared = shared || HasEdge(faces[g], b, a);
                if (!shared && (!horizon.push_back(a) || !horizon.push_back(b)))
                    return false;
            }
        }
        for (PxU32 f : visible)
            faces[f].alive = false;
        const PxU32 firstNew = static_cast<PxU32>(faces.size());
        for (size_t e = 0; e < horizon.size(); e += 2)
        {
            if (!AddFace(horizon[e], horizon[e + 1], eye))
                return false;
        }
        pointFace[eye] = kOnHull;
        for (PxU32 p = 0; p < count; ++p)
        {
            const int face = pointFace[p];
            if (face >= 0 && !faces[static_cast<PxU32>(face)].alive)
                Assign(p, firstNew);
        }
        return true;
    }
};

PxU32 FarthestFrom(const PxVec3* points, PxU32 count, const PxVec3& origin, const PxVec3* axis, bool plane,
                   float& distance)
{
    PxU32 best = 0;
    distance = -1.0f;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxVec3 d = points[i] - origin;
        float value;
        if (axis == nullptr)
            value = d.magnitude();
        else if (plane)
            value = std::fabs(d.dot(*axis));
        else
            value = d.cross(*axis).magnitude();
        if (value > distance)
        {
            distance = value;
            best = i;
        }
    }
    return best;
}
} // namespace

bool ComputeConvexHull(const PxVec3* points, PxU32 count, PxU32 vertexLimit,
                       dynamic_array<PxVec3>& outVertices, dynamic_array<PxU32>& outTriangles)
{
    outVertices.clear();
    outTriangles.clear();
    if (count < 4 || vertexLimit < 4)
        return false;
    PxVec3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (PxU32 i = 0; i < count; ++i)
    {
        if (!points[i].isFinite())
            return false;
        low = PxVec3(std::fmin(low.x, points[i].x), std::fmin(low.y, points[i].y),
                     std::fmin(low.z, points[i].z));
        high = PxVec3(std::fmax(high.x, points[i].x), std::fmax(high.y, points[i].y),
                      std::fmax(high.z, points[i].z));
    }
    const float size = (high - low).magnitude();
    if (!(size > 0.0f))
        return false;

    HullBuilder builder;
    builder.points = points;
    builder.count = count;
    builder.epsilon = size * 1e-5f;
    if (!builder.pointFace.resize(count, kInside) || !builder.pointDistance.resize(count, 0.0f))
        return false;

    // Initial tetrahedron: a far pair, the point farthest from their line, then from their plane.
    float distance;
    const PxU32 i0 = FarthestFrom(points, count, low, nullptr, false, distance);
    const PxU32 i1 = FarthestFrom(points, count, points[i0], nullptr, false, distance);
    const PxVec3 line = (points[i1] - points[i0]) * (1.0f / distance);
    const PxU32 i2 = FarthestFrom(points, count, points[i0], &line, false, distance);
    if (distance <= builder.epsilon)
        return false;
    PxVec3 normal = (points[i1] - points[i0]).cross(points[i2] - points[i0]);
    normal = normal * (1.0f / normal.magnitude());
    const PxU32 i3 = FarthestFrom(points, count, points[i0], &normal, true, distance);
    if (distance <= builder.epsilon)
        return false;

    const PxU32 corners[4] = {i0, i1, i2, i3};
    const PxVec3 centroid = (points[i0] + points[i1] + points[i2] + points[i3]) * 0.25f;
    const PxU32 sides[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
    for (const auto& side : sides)
    {
        PxU32 a = corners[side[0]], b = corners[side[1]], c = corners[side[2]];
        const PxVec3 n = (points[b] - points[a]).cross(points[c] - points[a]);
        if (n.dot(centroid - points[a]) > 0.0f)
            std::swap(b, c);
        if (!builder.AddFace(a, b, c))
            return false;
    }
    for (PxU32 corner : corners)
        builder.pointFace[corner] = kOnHull;
    for (PxU32 p = 0; p < count; ++p)
    {
        if (builder.pointFace[p] != kOnHull)
            builder.Assign(p, 0);
    }

    for (PxU32 vertices = 4; vertices < vertexLimit; ++vertices)
    {
        int eye = -1;
        float farthest = 0.0f;
        for (PxU32 p = 0; p < count; ++p)
        {
            if (builder.pointFace[p] >= 0 && builder.pointDistance[p] > farthest)
            {
                farthest = builder.pointDistance[p];
                eye = static_cast<int>(p);
            }
        }
        if (eye < 0)
            break;
        if (!builder.AddPoint(static_cast<PxU32>(eye)))
            return false;
    }

    // Compact: the vertices that alive faces use, in order of first use.
    dynamic_array<PxU32> remap(count, 0xFFFFFFFFu, kMemPhysics);
    for (const HullFace& face : builder.faces)
    {
        if (!face.alive)
            continue;
        for (PxU32 v : face.v)
        {
            if (remap[v] == 0xFFFFFFFFu)
            {
                remap[v] = static_cast<PxU32>(outVertices.size());
                if (!outVertices.push_back(points[v]))
                    return false;
            }
            if (!outTriangles.push_back(remap[v]))
                return false;
        }
    }
    return true;
}
} // namespace physx
