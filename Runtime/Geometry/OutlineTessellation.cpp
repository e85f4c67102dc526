// Triangulation of a generator's outlines through the tessellator kit, into a compact vertex array
// (first-use order, near-equal vertices merged) with 16-bit indices.

#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "Kits/libtess2/tesselator.h"
#include "Runtime/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr float kMergeDistance = 0.00001f;
constexpr size_t kMaxIndexedVertices = 65536;

// Finds the first emitted vertex within kMergeDistance on both axes, as a front-to-back search of
// the emitted vertices would, but looking only at the unit cells around the vertex.
class VertexMerger
{
public:
    explicit VertexMerger(const dynamic_array<Vector2f>& vertices) : m_Vertices(vertices) {}

    int Find(Vector2f v) const
    {
        const int64_t cx = Cell(v.x), cy = Cell(v.y);
        int found = -1;
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx)
            {
                const auto it = m_Cells.find(Key(cx + dx, cy + dy));
                if (it == m_Cells.end())
                    continue;
                for (int index : it->second)
                {
                    const Vector2f& o = m_Vertices[static_cast<size_t>(index)];
                    if (std::fabs(o.x - v.x) <= kMergeDistance && std::fabs(o.y - v.y) <= kMergeDistance &&
                        (found < 0 || index < found))
                        found = index;
                }
            }
        return found;
    }

    void Add(Vector2f v, int index) { m_Cells[Key(Cell(v.x), Cell(v.y))].push_back(index); }

private:
    using IndexList = std::vector<int, stl_allocator<int, kMemGeometry>>;

    static int64_t Cell(float value)
    {
        const double cell = std::floor(static_cast<double>(value));
        if (!(cell > -1e9))
            return -1000000000;
        return cell < 1e9 ? static_cast<int64_t>(cell) : 1000000000;
    }
    static uint64_t Key(int64_t x, int64_t y)
    {
        return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint64_t>(y & 0xffffffff);
    }

    const dynamic_array<Vector2f>& m_Vertices;
    std::unordered_map<uint64_t, IndexList, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       stl_allocator<std::pair<const uint64_t, IndexList>, kMemGeometry>>
        m_Cells;
};
} // namespace

bool SpriteOutlineGenerator::Tessellate(dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices,
                                        bool roundVertices) const
{
    if (m_Outlines.empty())
        return true;
    vertices.clear();
    indices.clear();

    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
    {
        ErrorString("Outline tessellation: out of memory");
        return false;
    }
    for (const Outline& outline : m_Outlines)
    {
        OutlinePoints contour = outline.points;
        RemoveCollinearPoints(contour);
        if (!contour.empty())
            tessAddContour(tess, 2, &contour[0].position, sizeof(OutlinePoint),
                           static_cast<int>(contour.size()));
    }
    tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr);

    const int elementCount = tessGetElementCount(tess);
    const TESSindex* elements = tessGetElements(tess);
    const TESSreal* tessVertices = tessGetVertices(tess);
    const int tessVertexCount = tessGetVertexCount(tess);
    VertexMerger merger(vertices);
    bool ok = true;
    for (int e = 0; e < elementCount && ok; ++e)
        for (int k = 0; k < 3; ++k)
        {
            const TESSindex source = elements[e * 3 + k];
            if (source < 0 || source >= tessVertexCount)
                continue;
            const Vector2f v(tessVertices[source * 2], tessVertices[source * 2 + 1]);
            int index = merger.Find(v);
            if (index < 0)
            {
                if (vertices.size() >= kMaxIndexedVertices)
                {
                    ErrorString(FormatString("Outline tessellation needs more than %d vertices, which 16-bit "
                                             "indices cannot address; no mesh is made",
                                             static_cast<int>(kMaxIndexedVertices))
                                    .c_str());
                    ok = false;
                    break;
                }
                index = static_cast<int>(vertices.size());
                vertices.push_back(v);
                merger.Add(v, index);
            }
            indices.push_back(static_cast<uint16_t>(index));
        }
    tessDeleteTess(tess);

    if (!ok)
    {
        vertices.clear();
        indices.clear();
        return false;
    }
    if (roundVertices)
        for (Vector2f& v : vertices)
            v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
    return true;
}
