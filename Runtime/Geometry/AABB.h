#pragma once
// Axis-aligned boxes in the two forms the geometry routines share: centre and half-size (AABB) and
// corner pair (MinMaxAABB). Plain value types. The two corner orders differ and callers rely on
// each: AABB numbers corners by sign bits, MinMaxAABB lists the min-z face and then the max-z face
// in the same rotational order, so corner i and corner i + 4 share an edge.

#include <limits>

#include "Runtime/Math/Vector3.h"

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Corner i lies on the + side of x when bit 0 of i is set, of y for bit 1, of z for bit 2.
    void GetCorners(Vector3f out[8]) const;
};

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    // The empty box: enlarging it by a point makes the box that point.
    MinMaxAABB()
        : m_Min(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::infinity()),
          m_Max(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity())
    {
    }
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init() { *this = MinMaxAABB(); }
    bool IsEmpty() const { return !(m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z); }
    void Encapsulate(const Vector3f& p);

    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }

    // Min-z face first (min.x min.y, max.x min.y, max.x max.y, min.x max.y), then the max-z face.
    void GetCorners(Vector3f out[8]) const;
};

inline AABB ToAABB(const MinMaxAABB& box)
{
    return AABB(box.GetCenter(), box.GetExtent());
}
