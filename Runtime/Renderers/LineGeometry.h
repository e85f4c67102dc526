#pragma once
// The geometry of a line renderer: its shared positions block, how many strip vertices a line
// takes, and the writer of the strip. The strip faces the camera it is built for (or the substitute
// camera of a line aligned to its transform) and is drawn with the identity world matrix.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct LineParameters;

// A line's positions, shared by reference count like its parameters: geometry jobs hold a
// reference while they read it, and the owner replaces a shared block rather than change it.
struct LinePositionsBlock
{
    MemLabelIdentifier label;
    std::atomic<std::int32_t> refCount{1};
    dynamic_array<Vector3f> positions;

    explicit LinePositionsBlock(MemLabelIdentifier blockLabel) : label(blockLabel), positions(blockLabel) {}

    // A new block with count 1; null without memory.
    static LinePositionsBlock* Create(MemLabelIdentifier label);
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the block with its label.
    void Release();
};

// Vertex layouts of line strips: position, colour and texture coordinate; with lighting data also
// a normal and a tangent.
constexpr std::uint32_t kLineVertexStride = 24;
constexpr std::uint32_t kLineLitVertexStride = 52;

// Strip vertices of a line of positionCount points: two per point, two per corner vertex at each
// joint (every point of a loop, which closes through its first point again, the inner points of
// an open line) and, for an open line with cap vertices, 4 per cap vertex plus 8. Negative corner
// or cap counts add nothing. In 64 bits: large lines do not wrap.
std::uint64_t CalculateLineVertexCount(std::uint64_t positionCount, int numCornerVertices, int numCapVertices,
                                       bool loop);

// Writes the strip of pointCount points (the positions, then the first again when the line
// loops) into vertices, exactly CalculateLineVertexCount vertices of the parameters' layout.
// Corner and cap vertices repeat the joint's or the end's edge, so they add no area. Reads the
// parameters' width curve through a cache of its own, so jobs may build lines that share one block.
void BuildLineGeometry(void* vertices, LineParameters* parameters, const Matrix4x4f& objectToCamera,
                       const Matrix4x4f& cameraToWorld, const Vector3f* positions, std::int32_t pointCount, bool loop);

// The bounds of a line under the world matrix: the box of its positions grown by half the width
// multiplier on every axis (a line without positions is an empty box at the transform's position),
// in the space the positions are in, and that box carried into the other space: through the
// world matrix for local positions, through its robust inverse for world positions.
void CalculateLineBounds(const Vector3f* positions, std::size_t count, float widthMultiplier, bool useWorldSpace,
                         const Matrix4x4f& worldMatrix, AABB& worldBounds, AABB& localBounds);
