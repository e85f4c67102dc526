#pragma once
// Turns an indexed triangle list into triangle strips and joins them into one strip with
// degenerate triangles between the pieces. Every input triangle keeps its winding: output triangle
// k (indices k, k+1, k+2) has the input winding when k is even and the reversed listing when k is
// odd, as strips are drawn. Input must be manifold (no edge shared by more than two triangles).
// Use: Init once, Compute once, read the result; its pointers live as long as the stripifier (or
// until the next Init).

#include <cstdint>

#include "Runtime/Geometry/ChainedBlockBuffer.h"
#include "Runtime/Geometry/TriangleAdjacency.h"

struct StripifierInput
{
    uint32_t triangleCount;
    const uint32_t* indices32;
    // Used instead of indices32 when set.
    const uint16_t* indices16;
};

struct StripifierResult
{
    uint32_t stripCount;
    const uint32_t* stripLengths;
    const uint32_t* stripIndices;
};

class TriangleStripifier
{
public:
    explicit TriangleStripifier(MemLabelIdentifier label = kMemGeometry);
    ~TriangleStripifier();
    TriangleStripifier(const TriangleStripifier&) = delete;
    TriangleStripifier& operator=(const TriangleStripifier&) = delete;

    // Releases all previous state and builds the adjacency; false on non-manifold input or failure.
    bool Init(const StripifierInput& input);
    // Builds the strips and joins them into one (result.stripCount is 1). False when Init has not
    // succeeded or memory runs out.
    bool Compute(StripifierResult& result);

private:
    struct Trial
    {
        uint32_t* strip;
        uint32_t* triangles;
        uint8_t* flags;
        uint32_t forwardLength;
        uint32_t length;
    };

    void Release();
    uint32_t Track(uint32_t startTriangle, uint32_t oldest, uint32_t middle, uint32_t* strip,
                   uint32_t* triangles, uint8_t* flags, bool winding) const;
    bool BuildBestStrip(uint32_t startTriangle, uint32_t& placedTriangles);
    bool ConnectAllStrips(uint32_t* lengths, const uint32_t* indices, StripifierResult& result);

    MemLabelIdentifier m_Label;
    bool m_Initialized = false;
    TriangleAdjacency m_Adjacency;
    ChainedBlockBuffer* m_StripLengths = nullptr;
    ChainedBlockBuffer* m_StripIndices = nullptr;
    ChainedBlockBuffer* m_JoinedStrip = nullptr;
    uint8_t* m_Flags = nullptr;
    Trial m_Trials[3] = {};
    uint32_t m_StripCount = 0;
    uint32_t m_TotalLength = 0;
};
