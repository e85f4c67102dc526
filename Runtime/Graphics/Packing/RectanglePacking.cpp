#include "Runtime/Graphics/Packing/RectanglePacking.h"

#include <cmath>

#include "Runtime/Graphics/Packing/PackingNode.h"

namespace
{
bool IsUsableSize(const Vector2f& size)
{
    return std::isfinite(size.x) && std::isfinite(size.y) && size.x >= 0.0f && size.y >= 0.0f;
}

// The page roots, each freeing its own tree.
class AtlasPages
{
public:
    ~AtlasPages()
    {
        for (PackingNode* page : m_Pages)
            delete page;
    }

    int Count() const { return static_cast<int>(m_Pages.size()); }
    PackingNode& Page(int index) { return *m_Pages[index]; }
    void Add(int width, int height)
    {
        PackingNode* root = new PackingNode();
        root->width = static_cast<float>(width);
        root->height = static_cast<float>(height);
        root->edgeFlags =
            PackingNode::kEdgeMinX | PackingNode::kEdgeMaxX | PackingNode::kEdgeMinY | PackingNode::kEdgeMaxY;
        m_Pages.push_back(root);
    }

private:
    dynamic_array<PackingNode*> m_Pages;
};
} // namespace

bool PackRectsIntoAtlases(dynamic_array<Vector2f>& sizes, int atlasWidth, int atlasHeight,
                          dynamic_array<Vector2f>& positions, dynamic_array<int>& atlasIndices, int& atlasCount,
                          float padding, const volatile bool* cancel)
{
    positions.clear();
    atlasIndices.clear();
    atlasCount = 0;
    if (!(padding >= 0.0f) || atlasWidth < 0 || atlasHeight < 0)
        return false;
    for (const Vector2f& size : sizes)
        if (!IsUsableSize(size))
            return false;
    positions.resize(sizes.size());
    atlasIndices.resize(sizes.size());
    AtlasPages pages;
    for (std::size_t k = 0; k < sizes.size(); ++k)
    {
        PackingNode* placed = nullptr;
        for (int page = 0; placed == nullptr; ++page)
        {
            if (cancel != nullptr && *cancel)
            {
                positions.clear();
                atlasIndices.clear();
                return false;
            }
            const bool fresh = page == pages.Count();
            if (fresh)
                pages.Add(atlasWidth, atlasHeight);
            placed = pages.Page(page).Insert(sizes[k].x, sizes[k].y, false, true, padding, padding);
            if (placed != nullptr)
            {
                positions[k] = Vector2f(placed->x, placed->y);
                atlasIndices[k] = page;
            }
            else if (fresh)
            {
                // Not even an empty page holds it (a zero-sized page): no further page would.
                positions.clear();
                atlasIndices.clear();
                return false;
            }
        }
    }
    atlasCount = pages.Count();
    return true;
}
