#pragma once
// A closed contour traced around pixel corners of an image, with the operations that turn its
// pixel staircase into a usable polygon: straight-run fitting, normal offset, simplification to a
// vertex budget that only grows the enclosed region (holes shrink) and never makes the contour cross
// itself, a clip of outer contours to the image rectangle, and collinear-point removal.
// Coordinates are image pixels (corners at integers, y grows with the row). Neighbour indices wrap.
// An Outline is a plain value used by one thread; operations keep no state between calls.

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Math/Vector2.h"

struct OutlinePoint
{
    Vector2f position;
    Vector2f normal; // outward vertex normal, zero when degenerate
    int32_t side;    // turn sign at the vertex: +1 removed by a chord, -1 by pushing neighbours out
    float accumulatedCost;
    float collapseCost; // -1: not removable now
    float collapseOffset;
};
static_assert(sizeof(OutlinePoint) == 32, "the tessellator reads positions with a 32-byte stride");

using OutlinePoints = std::vector<OutlinePoint, stl_allocator<OutlinePoint, kMemGeometry>>;

enum : int32_t
{
    kOutlineSignOuter = '+',
    kOutlineSignHole = '-',
};

enum
{
    kOutlineClipMinX = 1,
    kOutlineClipMaxX = 2,
    kOutlineClipMaxY = 4,
    kOutlineClipMinY = 8,
};

enum
{
    kOutlineSimplifyCollapse = 1, // any other mode keeps the most distant vertices
};

struct OutlineChain
{
    int32_t start, end, farthest, edgeCount;
};

struct Outline
{
    OutlinePoints points;
    int32_t width = 0, height = 0;
    int32_t sign = kOutlineSignOuter;
    float area = 0.0f;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    OutlinePoints sourcePoints; // simplification always restarts from these
    std::vector<int32_t, stl_allocator<int32_t, kMemGeometry>> dirtyIndices;

    bool ComputeNormal(int index);
    bool ComputeSide(int index);
    bool ComputeDirectCollapseCost(int index);
    bool ComputeOffsetCollapseCost(int index);
    int FindCheapestVertex() const;
    bool SegmentCrossesOutline(Vector2f p, Vector2f q) const;
    bool CollapseCheapestVertex();

    void FitPixelChain(std::vector<int, stl_allocator<int, kMemGeometry>>& out, int start, int end) const;
    bool FitStraightRuns(float extrude);

    void UpdateBounds();
    void SetImageSize(int imageWidth, int imageHeight);
    void ClipToBounds(int side);
    void ClipToBoundsAll();

    int FindFarthestPoint(int index) const;
    int FindFarthestInChain(OutlineChain& chain, int start, int end) const;
    void Simplify(int mode, float reduction);

    // The point at a wrapped index; the outline must not be empty.
    OutlinePoint& At(int index) { return points[Wrap(index)]; }
    const OutlinePoint& At(int index) const { return points[Wrap(index)]; }
    int Wrap(int index) const;
};

bool SegmentsIntersect(Vector2f a, Vector2f b, Vector2f c, Vector2f d);
float PointSegmentDistance(Vector2f p, Vector2f a, Vector2f b);
void RemoveCollinearPoints(OutlinePoints& points);
