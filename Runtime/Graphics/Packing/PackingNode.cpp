#include "Runtime/Graphics/Packing/PackingNode.h"

#include <algorithm>

// The children come from the global new (label NewDelete), so the global delete frees them; it runs
// each child's destructor, which frees that child's own subtree first.
PackingNode::~PackingNode()
{
    delete firstChild;
    delete secondChild;
}

void PackingNode::Reset()
{
    delete firstChild;
    delete secondChild;
    firstChild = nullptr;
    secondChild = nullptr;
    occupied = 0;
    edgeFlags = 0;
}

namespace
{
float AlignUpTo4(float value)
{
    const int whole = static_cast<int>(value);
    return static_cast<float>((whole + 3) & ~3);
}

PackingNode* MakeLeaf(float x, float y, float width, float height, std::uint32_t edgeFlags)
{
    PackingNode* node = new PackingNode();
    node->x = x;
    node->y = y;
    node->width = width;
    node->height = height;
    node->edgeFlags = edgeFlags;
    return node;
}
} // namespace

PackingNode* PackingNode::Insert(float& width, float& height, bool alignTo4, bool scaleToFit, float padX,
                                 float padY)
{
    if (firstChild != nullptr)
    {
        if (PackingNode* placed = firstChild->Insert(width, height, alignTo4, scaleToFit, padX, padY))
            return placed;
        return secondChild != nullptr ? secondChild->Insert(width, height, alignTo4, scaleToFit, padX, padY) : nullptr;
    }
    if (occupied != 0)
        return nullptr;
    if (scaleToFit)
    {
        const bool spansX = (edgeFlags & (kEdgeMinX | kEdgeMaxX)) == (kEdgeMinX | kEdgeMaxX);
        const bool spansY = (edgeFlags & (kEdgeMinY | kEdgeMaxY)) == (kEdgeMinY | kEdgeMaxY);
        const float sx = spansX && width > this->width ? this->width / width : 1.0f;
        const float sy = spansY && height > this->height ? this->height / height : 1.0f;
        const float s = std::min(sx, sy);
        width *= s;
        height *= s;
    }
    // Along the page's far edges the padding may run out: the page border serves as padding.
    if (!(width <= this->width - padX + 0.5f))
    {
        if ((edgeFlags & kEdgeMaxX) == 0 || !(width <= this->width))
            return nullptr;
        padX = this->width - width;
    }
    if (!(height <= this->height - padY + 0.5f))
    {
        if ((edgeFlags & kEdgeMaxY) == 0 || !(height <= this->height))
            return nullptr;
        padY = this->height - height;
    }
    const float dw = this->width - width;
    const float dh = this->height - height;
    if ((dw <= std::max(2.0f * padX, 0.00001f) && dh <= std::max(2.0f * padY, 0.00001f)) ||
        (alignTo4 && dw < 4.0f && dh < 4.0f))
    {
        occupied = 1;
        return this;
    }
    if (dh < dw)
    {
        float v = width + padX;
        if (alignTo4)
            v = AlignUpTo4(v);
        firstChild = MakeLeaf(x, y, v, this->height, edgeFlags & (kEdgeMinY | kEdgeMaxY | kEdgeMinX));
        secondChild = MakeLeaf(x + v, y, this->width - v, this->height, edgeFlags & (kEdgeMinY | kEdgeMaxY | kEdgeMaxX));
    }
    else
    {
        float v = height + padY;
        if (alignTo4)
            v = AlignUpTo4(v);
        firstChild = MakeLeaf(x, y, this->width, v, edgeFlags & (kEdgeMinX | kEdgeMaxX | kEdgeMinY));
        secondChild = MakeLeaf(x, y + v, this->width, this->height - v, edgeFlags & (kEdgeMinX | kEdgeMaxX | kEdgeMaxY));
    }
    return firstChild->Insert(width, height, alignTo4, scaleToFit, padX, padY);
}
