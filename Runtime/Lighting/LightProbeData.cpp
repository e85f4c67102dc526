#include "Runtime/Lighting/LightProbeData.h"

#include <cmath>

#include "Runtime/Utilities/SpookyHash.h"

bool ProbeSetTetrahedralization::SetTetrahedra(const Tetrahedron* first, const Tetrahedron* last)
{
    return m_Tetrahedra.assign(first, last);
}

bool ProbeSetTetrahedralization::SetHullRays(const Vector3f* first, const Vector3f* last)
{
    return m_HullRays.assign(first, last);
}

Hash128 ProbeSetTetrahedralization::ComputeHash() const
{
    std::uint64_t hash1 = 0;
    std::uint64_t hash2 = 0;
    for (const Tetrahedron& tetrahedron : m_Tetrahedra)
        SpookyHash128(&tetrahedron, sizeof(Tetrahedron), &hash1, &hash2);
    for (const Vector3f& ray : m_HullRays)
        SpookyHash128(&ray, sizeof(Vector3f), &hash1, &hash2);
    Hash128 hash;
    hash.u64[0] = hash1;
    hash.u64[1] = hash2;
    return hash;
}

void ProbeSetTetrahedralization::Clear()
{
    m_HullRays.clear();
    m_Tetrahedra.clear();
}

void RemoveClosePoints(const Vector3f* points, int count, dynamic_array<Vector3f>& out)
{
    out.clear();
    if (count <= 0)
        return;
    const float threshold = 0.05f * 0.05f;
    out.push_back(points[0]);
    for (int i = 1; i < count; ++i)
    {
        bool close = false;
        for (int j = 0; j < i && !close; ++j)
        {
            const float dx = points[i].x - points[j].x;
            const float dy = points[i].y - points[j].y;
            const float dz = points[i].z - points[j].z;
            close = dx * dx + dy * dy + dz * dz < threshold;
        }
        if (!close)
            out.push_back(points[i]);
    }
}

void ComputeBarycentricWeights(float out[3], const Vector3f triangle[3], const Vector3f& point)
{
    const Vector3f& p0 = triangle[0];
    const Vector3f& p1 = triangle[1];
    const Vector3f& p2 = triangle[2];
    const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    const float nx = std::fabs(ay * bz - az * by);
    const float ny = std::fabs(az * bx - ax * bz);
    const float nz = std::fabs(ax * by - ay * bx);
    // The coordinates kept: (y, z) drops x, (x, z) drops y, (x, y) drops z.
    int s = 0;
    int t = 1;
    if (nx >= ny && nx >= nz)
    {
        s = 1;
        t = 2;
    }
    else if (ny >= nz)
    {
        t = 2;
    }
    auto at = [](const Vector3f& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    const float s0 = at(p0, s), t0 = at(p0, t), s1 = at(p1, s), t1 = at(p1, t), s2 = at(p2, s), t2 = at(p2, t);
    const float ps = at(point, s), pt = at(point, t);
    const float d = (s1 - s0) * (t2 - t0) - (s2 - s0) * (t1 - t0);
    const float r = 1.0f / d;
    if (!std::isfinite(r))
    {
        out[0] = out[1] = out[2] = 1.0f / 3.0f;
        return;
    }
    const float w0 = ((ps - s1) * (t1 - t2) - (s1 - s2) * (pt - t1)) * r;
    const float w1 = ((ps - s2) * (t2 - t0) - (pt - t2) * (s2 - s0)) * r;
    out[0] = w0;
    out[1] = w1;
    out[2] = (1.0f - w0) - w1;
}
