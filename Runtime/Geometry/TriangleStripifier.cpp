#include "Runtime/Geometry/TriangleStripifier.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/RadixSorter.h"

namespace
{
// The vertex of the triangle left after taking away one occurrence of oldest and one of middle
// (with repeated indices in degenerate triangles the plain "neither" rule may find none).
uint32_t NewestVertex(const AdjacencyTriangle& tri, uint32_t oldest, uint32_t middle)
{
    bool used[3] = {false, false, false};
    const uint32_t taken[2] = {oldest, middle};
    for (uint32_t value : taken)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (!used[k] && tri.vertex[k] == value)
            {
                used[k] = true;
                break;
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        if (!used[k])
            return tri.vertex[k];
    return tri.vertex[2];
}

bool HasDirectedEdge(const AdjacencyTriangle& tri, uint32_t from, uint32_t to)
{
    for (int k = 0; k < 3; ++k)
        if (tri.vertex[k] == from && tri.vertex[(k + 1) % 3] == to)
            return true;
    return false;
}

void Reverse(uint32_t* values, uint32_t count)
{
    for (uint32_t i = 0, j = count; i + 1 < j; ++i, --j)
    {
        const uint32_t t = values[i];
        values[i] = values[j - 1];
        values[j - 1] = t;
    }
}
} // namespace

TriangleStripifier::TriangleStripifier(MemLabelIdentifier label) : m_Label(label), m_Adjacency(label) {}

TriangleStripifier::~TriangleStripifier()
{
    Release();
}

void TriangleStripifier::Release()
{
    m_Adjacency.Release();
    MOXEL_DELETE(m_StripLengths, m_Label);
    MOXEL_DELETE(m_StripIndices, m_Label);
    MOXEL_DELETE(m_JoinedStrip, m_Label);
    m_StripLengths = m_StripIndices = m_JoinedStrip = nullptr;
    MOXEL_FREE(m_Label, m_Flags);
    m_Flags = nullptr;
    for (Trial& trial : m_Trials)
    {
        MOXEL_FREE(m_Label, trial.strip);
        MOXEL_FREE(m_Label, trial.triangles);
        MOXEL_FREE(m_Label, trial.flags);
        trial = Trial{};
    }
    m_StripCount = 0;
    m_TotalLength = 0;
    m_Initialized = false;
}

bool TriangleStripifier::Init(const StripifierInput& input)
{
    Release();
    m_Initialized = m_Adjacency.Build(input.triangleCount, input.indices32, input.indices16);
    return m_Initialized;
}

uint32_t TriangleStripifier::Track(uint32_t startTriangle, uint32_t oldest, uint32_t middle, uint32_t* strip,
                                   uint32_t* triangles, uint8_t* flags, bool winding) const
{
    const AdjacencyTriangle* all = m_Adjacency.GetTriangles();
    strip[0] = oldest;
    strip[1] = middle;
    uint32_t written = 2;
    uint32_t current = startTriangle;
    for (;;)
    {
        const AdjacencyTriangle& tri = all[current];
        const uint32_t newest = NewestVertex(tri, oldest, middle);
        strip[written] = newest;
        triangles[written - 2] = current;
        ++written;
        flags[current] = 1;

        const int edge = TriangleAdjacency::FindEdge(tri, middle, newest);
        if (edge < 0 || tri.link[edge] == TriangleAdjacency::kBoundaryLink)
            break;
        winding = !winding;
        const uint32_t neighbour = tri.link[edge] & TriangleAdjacency::kTriangleMask;
        if (flags[neighbour] != 0)
            break;
        // The next triangle is drawn with the opposite listing, so it must run the shared edge
        // the way that keeps its own winding.
        const bool fits = winding ? HasDirectedEdge(all[neighbour], newest, middle)
                                  : HasDirectedEdge(all[neighbour], middle, newest);
        if (!fits)
            break;
        oldest = middle;
        middle = newest;
        current = neighbour;
    }
    return written;
}

bool TriangleStripifier::BuildBestStrip(uint32_t startTriangle, uint32_t& placedTriangles)
{
    const uint32_t triangleCount = m_Adjacency.GetTriangleCount();
    const AdjacencyTriangle& start = m_Adjacency.GetTriangles()[startTriangle];
    const uint32_t firstPairs[3][2] = {{start.vertex[0], start.vertex[1]},
                                       {start.vertex[2], start.vertex[0]},
                                       {start.vertex[1], start.vertex[2]}};
    int best = 0;
    for (int t = 0; t < 3; ++t)
    {
        Trial& trial = m_Trials[t];
        std::memcpy(trial.flags, m_Flags, triangleCount);
        const uint32_t forward = Track(startTriangle, firstPairs[t][0], firstPairs[t][1], trial.strip,
                                       trial.triangles, trial.flags, false);
        Reverse(trial.strip, forward);
        Reverse(trial.triangles, forward - 2);
        // Extend past the start triangle's other side, continuing from its reversed listing.
        const uint32_t from = forward - 3;
        const uint32_t backward = Track(startTriangle, trial.strip[from], trial.strip[from + 1],
                                        trial.strip + from, trial.triangles + from, trial.flags, true);
        trial.forwardLength = forward;
        trial.length = from + backward;
        if (trial.length > m_Trials[best].length)
            best = t;
    }

    Trial& chosen = m_Trials[best];
    uint32_t length = chosen.length;
    const uint32_t placed = length - 2;
    for (uint32_t i = 0; i < placed; ++i)
        m_Flags[chosen.triangles[i]] = 1;

    uint32_t* strip = chosen.strip;
    if ((chosen.forwardLength & 1u) != 0)
    {
        // An odd forward length leaves the start triangle drawn reversed.
        if (length == 3 || length == 4)
        {
            const uint32_t t = strip[1];
            strip[1] = strip[2];
            strip[2] = t;
        }
        else
        {
            Reverse(strip, length);
            if (((length - chosen.forwardLength) & 1u) != 0)
            {
                // A leading repeat flips the parity of every following triangle.
                std::memmove(strip + 1, strip, sizeof(uint32_t) * length);
                ++length;
            }
        }
    }

    if (!m_StripIndices->Reserve(length * sizeof(uint32_t)))
        return false;
    for (uint32_t i = 0; i < length; ++i)
        if (!m_StripIndices->Append(strip[i]))
            return false;
    if (!m_StripLengths->Append(length))
        return false;
    placedTriangles = placed;
    return true;
}

bool TriangleStripifier::ConnectAllStrips(uint32_t* lengths, const uint32_t* indices,
                                          StripifierResult& result)
{
    m_TotalLength = 0;
    const uint32_t* stripStart = indices;
    for (uint32_t k = 0; k < m_StripCount; ++k)
    {
        const uint32_t length = lengths[k];
        for (uint32_t i = 0; i < length; ++i)
            if (!m_JoinedStrip->Append(stripStart[i]))
                return false;
        m_TotalLength += length;
        const uint32_t* nextStart = stripStart + length;
        if (k + 1 < m_StripCount)
        {
            if (!m_JoinedStrip->Append(stripStart[length - 1]) || !m_JoinedStrip->Append(nextStart[0]))
                return false;
            m_TotalLength += 2;
            if ((m_TotalLength & 1u) != 0)
            {
                // The next strip would start on an odd position, reversing its winding.
                if (lengths[k + 1] > 1 && nextStart[1] == nextStart[0])
                {
                    --lengths[k + 1];
                    ++nextStart;
                }
                else
                {
                    if (!m_JoinedStrip->Append(nextStart[0]))
                        return false;
                    m_TotalLength += 1;
                }
            }
        }
        stripStart = nextStart;
    }

    result.stripCount = 1;
    result.stripLengths = &m_TotalLength;
    result.stripIndices = nullptr;
    if (m_TotalLength != 0)
    {
        result.stripIndices = static_cast<const uint32_t*>(m_JoinedStrip->Collapse(nullptr));
        if (result.stripIndices == nullptr)
            return false;
    }
    return true;
}

bool TriangleStripifier::Compute(StripifierResult& result)
{
    result = StripifierResult{0, nullptr, nullptr};
    if (!m_Initialized)
        return false;

    const uint32_t triangleCount = m_Adjacency.GetTriangleCount();
    const AdjacencyTriangle* triangles = m_Adjacency.GetTriangles();

    // A repeated Compute starts its buffers over.
    MOXEL_DELETE(m_StripLengths, m_Label);
    MOXEL_DELETE(m_StripIndices, m_Label);
    MOXEL_DELETE(m_JoinedStrip, m_Label);
    m_StripLengths = MOXEL_NEW(ChainedBlockBuffer, m_Label, m_Label);
    m_StripIndices = MOXEL_NEW(ChainedBlockBuffer, m_Label, m_Label);
    m_JoinedStrip = MOXEL_NEW(ChainedBlockBuffer, m_Label, m_Label);
    if (m_StripLengths == nullptr || m_StripIndices == nullptr || m_JoinedStrip == nullptr)
        return false;
    m_StripCount = 0;

    bool ok = true;
    uint32_t* order = nullptr;
    if (triangleCount != 0)
    {
        const size_t count = triangleCount;
        m_Flags = static_cast<uint8_t*>(MOXEL_MALLOC_NULL(m_Label, count));
        order = static_cast<uint32_t*>(MOXEL_MALLOC_NULL(m_Label, sizeof(uint32_t) * count));
        ok = m_Flags != nullptr && order != nullptr;
        for (Trial& trial : m_Trials)
        {
            if (!ok)
                break;
            trial.strip = static_cast<uint32_t*>(MOXEL_MALLOC_NULL(m_Label, sizeof(uint32_t) * (count + 5)));
            trial.triangles =
                static_cast<uint32_t*>(MOXEL_MALLOC_NULL(m_Label, sizeof(uint32_t) * (count + 2)));
            trial.flags = static_cast<uint8_t*>(MOXEL_MALLOC_NULL(m_Label, count));
            ok = trial.strip != nullptr && trial.triangles != nullptr && trial.flags != nullptr;
        }
        if (ok)
        {
            std::memset(m_Flags, 0, count);
            // Start from the triangles with the fewest neighbours: they are the strip ends.
            for (uint32_t t = 0; t < triangleCount; ++t)
            {
                uint32_t links = 0;
                for (int e = 0; e < 3; ++e)
                    links += triangles[t].link[e] != TriangleAdjacency::kBoundaryLink ? 1u : 0u;
                order[t] = links;
            }
            RadixSorter sorter(m_Label);
            ok = sorter.Sort(order, triangleCount, true);
            if (ok)
                std::memcpy(order, sorter.GetRanks(), sizeof(uint32_t) * count);
        }

        uint32_t placed = 0;
        uint32_t cursor = 0;
        while (ok && placed < triangleCount)
        {
            while (m_Flags[order[cursor]] != 0)
                ++cursor;
            uint32_t stripTriangles = 0;
            ok = BuildBestStrip(order[cursor], stripTriangles);
            placed += stripTriangles;
            ++m_StripCount;
        }
    }

    MOXEL_FREE(m_Label, order);
    MOXEL_FREE(m_Label, m_Flags);
    m_Flags = nullptr;
    for (Trial& trial : m_Trials)
    {
        MOXEL_FREE(m_Label, trial.strip);
        MOXEL_FREE(m_Label, trial.triangles);
        MOXEL_FREE(m_Label, trial.flags);
        trial = Trial{};
    }
    if (!ok)
        return false;

    uint32_t* lengths = static_cast<uint32_t*>(m_StripLengths->Collapse(nullptr));
    const uint32_t* indices = static_cast<const uint32_t*>(m_StripIndices->Collapse(nullptr));
    if (m_StripCount != 0 && (lengths == nullptr || indices == nullptr))
        return false;
    return ConnectAllStrips(lengths, indices, result);
}
