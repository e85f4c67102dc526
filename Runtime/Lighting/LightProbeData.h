#pragma once
// The tetrahedralization of a light-probe set: tetrahedra over the probe positions (a negative
// fourth index marks an outer cell, a triangle on the hull) and the hull rays along which outer
// cells extend; with the helpers the light-probe data needs: replacing, hashing and clearing the
// two arrays, dropping points too close to earlier ones, and barycentric weights in a triangle.
// One thread per object.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Hash128.h"

struct Tetrahedron
{
    std::int32_t indices[4];
    std::int32_t neighbors[4];
    // A 3 x 4 matrix stored column by column (e00, e10, e20, e01, ... e23).
    float matrix[12];
};
static_assert(sizeof(Tetrahedron) == 80, "tetrahedra are hashed and copied as their 80 bytes");

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};

    // Each array becomes a copy of the range, in storage of its own (an array that viewed someone
    // else's storage leaves it untouched); a large enough capacity is kept. False without memory.
    bool SetTetrahedra(const Tetrahedron* first, const Tetrahedron* last);
    bool SetHullRays(const Vector3f* first, const Vector3f* last);
    // One SpookyHash128 call per tetrahedron, then per hull ray, each seeded with the result of
    // the one before, from {0, 0}.
    Hash128 ComputeHash() const;
    // Both arrays empty with no storage (owned storage freed).
    void Clear();
};

// out becomes the points, in input order, that lie at least 0.05 from every earlier input point
// (dropped ones included). Nothing for count <= 0.
void RemoveClosePoints(const Vector3f* points, int count, dynamic_array<Vector3f>& out);

// The weights of the triangle's corners for point, solved in the two coordinates the triangle's
// normal is smallest in (the point is projected along the dropped axis; weights are not clamped).
// A triangle without area gives 1/3 for each corner.
void ComputeBarycentricWeights(float out[3], const Vector3f triangle[3], const Vector3f& point);
