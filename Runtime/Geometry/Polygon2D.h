#pragma once
// Polygon2D: a list of closed two-dimensional point paths (each path's last point joins its first),
// the geometry of 2-D polygon colliders and of sprite tiling. All storage of one polygon lives under
// the label of its outer array: every path an operation creates or refills takes that label. No
// operation validates points; RemoveNonFinitePoints clears infinite and NaN ones on request. One
// thread uses a polygon at a time.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector2.h"

class Sprite;

class Polygon2D
{
public:
    using Path = dynamic_array<Vector2f>;
    using Paths = dynamic_array<Path>;

    explicit Polygon2D(MemLabelIdentifier label = kMemDefault) : m_Paths(label) {}

    // The polygon becomes exactly one path holding a copy of the count points.
    void SetPoints(const Vector2f* points, size_t count);
    // New paths are empty; removed paths release their storage. The outer capacity is kept.
    void SetPathCount(int count);
    // Replaces path index by a copy of path. Index 0 on a polygon without paths creates it; any
    // other index outside the paths is reported and changes nothing.
    void SetPath(int index, const Path& path);
    // Deep copy; copying a polygon without paths releases every block of this one.
    void CopyFrom(const Polygon2D& other);
    // One path of sides points on the ellipse of the given radii, counter-clockwise from the top.
    void GenerateCircle(int sides, Vector2f radius, Vector2f centre);
    // Keeps path 0's points and appends the unit square's corners to them; drops the other paths.
    void ResetToUnitSquare();
    // Points with an infinite or NaN coordinate become (0, 0).
    void RemoveNonFinitePoints();
    // The polygon becomes the sprite's stored physics shape or, when it has none, the outline the
    // sprite traces (alpha above alphaTolerance, holes kept with holeDetection, no growth), in the
    // sprite's world units; then offset is added to every point unless it is (0, 0). A null sprite
    // leaves the polygon empty. Defined with the sprites, in the 2-D library
    // (Runtime/2D/Polygon2DFromSprite.cpp), which its callers link.
    void GenerateFromSprite(const Sprite* sprite, Vector2f offset, std::uint8_t alphaTolerance, bool holeDetection,
                            float detail);

    // The point of all paths nearest p (the first one on ties); false, outputs untouched, when the
    // polygon holds no point.
    bool FindNearestPoint(Vector2f p, int& pathIndex, int& pointIndex, float& distance) const;
    // The edge of all paths nearest p (the first one on ties). With closed, the last point joins the
    // first (a one-point path gives the edge (0, 0)); false, outputs untouched, when there is no edge.
    bool FindNearestEdge(Vector2f p, int& pathIndex, int& index0, int& index1, float& distance,
                         bool closed) const;

    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Paths.get_memory_label(); }

    Paths m_Paths;

private:
    void ReleaseAll();
    void SetPathCountToOne();
    bool CopyPath(Path& target, const Path& source);
};

// The point of segment a-b nearest p.
void ClosestPointOnSegment(Vector2f& out, Vector2f p, Vector2f a, Vector2f b);
