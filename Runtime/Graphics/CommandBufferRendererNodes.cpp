#include "Runtime/Graphics/CommandBufferRendererNodes.h"

namespace
{
CreateCommandBufferRendererNodesFunc s_Create = nullptr;
} // namespace

void SetCommandBufferRendererNodesFactory(CreateCommandBufferRendererNodesFunc create)
{
    s_Create = create;
}

CommandBufferRendererNodes* CreateCommandBufferRendererNodes()
{
    return s_Create != nullptr ? s_Create() : nullptr;
}
