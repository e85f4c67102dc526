#include "Runtime/Camera/RenderNodeQueue.h"

#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Renderers/Renderer.h"

RenderNodeQueue::RenderNodeQueue(MemLabelIdentifier label) : m_Nodes(label)
{
    m_Pages.Initialize("RenderNodeQueue", label);
}

RenderNodeQueue::~RenderNodeQueue()
{
    ReleaseNodes();
    m_Pages.ReleaseAll();
}

void RenderNodeQueue::ReleaseNodes()
{
    for (RenderNode& node : m_Nodes)
        if (node.cleanupFunc != nullptr)
            node.cleanupFunc(node);
    m_Nodes.clear();
    m_Nodes.shrink_to_fit();
    m_PreparedCount = 0;
}

int PrepareRenderNodesForRenderers(Renderer* const* renderers, int count, RenderNodeQueue& queue)
{
    if (renderers == nullptr || count <= 0)
        return 0;
    // Nodes past the prepared ones (none are kept from elsewhere) would be overwritten.
    queue.m_Nodes.resize(queue.m_PreparedCount);
    queue.m_Nodes.reserve(queue.m_PreparedCount + static_cast<std::size_t>(count));
    PageAllocatedBuffer buffer(&queue.m_Pages);
    int made = 0;
    for (int i = 0; i < count; ++i)
    {
        if (renderers[i] == nullptr)
            continue;
        if (PrepareRenderNodeOfType(queue.m_Nodes, VisibleRendererEntry{renderers[i], &buffer}) != -1)
            ++made;
    }
    queue.m_PreparedCount = static_cast<std::uint32_t>(queue.m_Nodes.size());
    return made;
}
