#pragma once
// PackingNode: one node of the rectangle-packing tree of an atlas page. A split gives a node two
// children that divide its rectangle; a leaf that receives a rectangle is flagged occupied. A node
// owns its children, which the packer allocates one at a time with the global new; the page root
// itself belongs to the packer (an array element or a local) and is never freed here. One packing
// run uses a tree at a time.

#include <cstdint>

struct PackingNode
{
    // Edge bits: which page edges the node's rectangle lies on.
    static constexpr std::uint32_t kEdgeMinX = 1;
    static constexpr std::uint32_t kEdgeMaxX = 2;
    static constexpr std::uint32_t kEdgeMinY = 4;
    static constexpr std::uint32_t kEdgeMaxY = 8;

    PackingNode* firstChild = nullptr;  // the part at the smaller coordinate along the split
    PackingNode* secondChild = nullptr; // the remainder of the rectangle
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::uint8_t occupied = 0;
    std::uint32_t edgeFlags = 0;

    PackingNode() = default;
    PackingNode(const PackingNode&) = delete;
    PackingNode& operator=(const PackingNode&) = delete;

    // Frees the subtree below the node (each child after its own subtree); the node's own fields,
    // the child pointers included, are left as they were.
    ~PackingNode();

    // Empties the tree below the node: every node under it is freed, and the node becomes a leaf
    // that is not occupied and lies on no edge. Its rectangle is kept.
    void Reset();

    // Finds (splitting leaves as needed) an unoccupied leaf for a width x height rectangle and
    // marks it occupied; null when none fits. padX and padY are kept free to the right and below
    // except along the page's far edges. With alignTo4 splits fall on multiples of 4 and a leaf
    // up to 3 pixels larger is taken whole. With scaleToFit a rectangle wider or taller than a leaf
    // spanning the page is scaled down, both sides alike, and width and height are changed.
    PackingNode* Insert(float& width, float& height, bool alignTo4, bool scaleToFit, float padX, float padY);
};
