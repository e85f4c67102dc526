#include "Runtime/Camera/IntermediateNodeList.h"

#include "Runtime/Camera/IntermediateRenderer.h"

IntermediateNodeList::IntermediateNodeList(MemLabelIdentifier label) : m_Nodes(label), m_Bounds(label)
{
}

IntermediateNodeList::~IntermediateNodeList()
{
    Resize(0);
}

AABB* IntermediateNodeList::AddNode(IntermediateRenderer& renderer)
{
    const SceneNode node{&renderer,
                         renderer.GetLayer(),
                         renderer.GetSceneCullingMask(),
                         -1,
                         0,
                         0,
                         0,
                         static_cast<std::uint32_t>(renderer.GetShadowCastingMode()) << SceneNode::kShadowModeShift};
    if (!m_Nodes.push_back(node))
    {
        renderer.Destroy();
        return nullptr;
    }
    if (!m_Bounds.push_back(renderer.GetStoredTransformInfo().worldAABB))
    {
        m_Nodes.pop_back();
        renderer.Destroy();
        return nullptr;
    }
    return &m_Bounds[m_Bounds.size() - 1];
}

void IntermediateNodeList::Resize(std::size_t n)
{
    if (n >= m_Nodes.size())
        return;
    for (std::size_t i = n; i < m_Nodes.size(); ++i)
    {
        if (m_Nodes[i].renderer != nullptr)
            static_cast<IntermediateRenderer*>(m_Nodes[i].renderer)->Destroy();
    }
    m_Nodes.resize(n);
    m_Bounds.resize(n);
}
