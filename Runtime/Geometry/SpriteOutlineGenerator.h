#pragma once
// Traces the alpha channel of an RGBA32 image into closed outlines (outer boundaries of opaque
// regions and, on request, holes), simplifies them and triangulates them into a tight mesh.
// Use: a stack object per request; one Generate (or outlines appended by the caller with
// Outline::SetImageSize), then GetOutline / GetBounds / Tessellate. Not shared between threads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Geometry/Outline.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

// A grid of cells, one bit each, cell (x, y) at bit x + y * width.
class OutlineBitGrid
{
public:
    explicit OutlineBitGrid(MemLabelIdentifier label = kMemDefault) : m_Label(label) {}
    ~OutlineBitGrid();
    OutlineBitGrid(const OutlineBitGrid&) = delete;
    OutlineBitGrid& operator=(const OutlineBitGrid&) = delete;

    // Sets the corners of every pixel whose alpha exceeds alphaCutoff, after growing the opaque
    // region by city-block distance `dilation`. The grid becomes (width + 1) x (height + 1).
    // False (and an error report) for a bad size, missing pixels or no memory.
    bool BuildFromAlpha(const uint8_t* pixels, int width, int height, uint8_t alphaCutoff, int dilation);
    bool CopyFrom(const OutlineBitGrid& other);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    bool Get(int x, int y) const;
    void Flip(int x, int y);
    void Clear(int x, int y);
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    // Lowest set bit, or -1.
    int64_t FindFirstSet() const;
    bool IsEmpty() const { return FindFirstSet() < 0; }

private:
    bool Resize(int width, int height);

    MemLabelIdentifier m_Label;
    int m_Width = 0;
    int m_Height = 0;
    uint32_t* m_Words = nullptr;
    uint64_t m_BitCount = 0;
    uint64_t m_WordCount = 0;
};

class SpriteOutlineGenerator
{
public:
    using OutlineList = std::vector<Outline, stl_allocator<Outline, kMemGeometry>>;

    // Fills the outlines from tightly packed RGBA32 pixels (only alpha is read). A negative
    // reduction picks one from the traced area (and drops holes under a quarter of the image).
    // False with an error report on bad input; outlines found so far are kept.
    bool Generate(const uint8_t* pixels, int width, int height, uint8_t alphaCutoff, bool holeDetection,
                  float reduction, float extrude, int dilation, int mode);

    float ComputeAutoReduction(float totalArea, float factor) const;
    // A copy of outline `index` without collinear points; an empty outline for a bad index.
    Outline GetOutline(int index) const;
    bool GetBounds(Rectf& rect) const;

    // Triangulates the outlines (holes cut out) into vertices merged within 0.00001 and 16-bit
    // indices, three per triangle. Without outlines the arrays are left untouched. More than 65,536
    // distinct vertices cannot be indexed: both arrays are emptied, an error reported, false returned.
    bool Tessellate(dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices,
                    bool roundVertices) const;

    OutlineList& GetOutlines() { return m_Outlines; }
    const OutlineList& GetOutlines() const { return m_Outlines; }
    // What tracing left of the corner grid: nothing once Generate has returned.
    const OutlineBitGrid& GetWorkGrid() const { return m_Work; }

    // One Moore-neighbour step of the boundary walk on the work grid.
    bool TraceStep(Vector2f previous, Vector2f current, Vector2f& next) const;
    void EraseContour(const OutlinePoints& points);
    bool TraceNextContour(OutlinePoints& points, int& sign, float& area);

private:
    OutlineList m_Outlines;
    OutlineBitGrid m_Solid;
    OutlineBitGrid m_Work;
};
