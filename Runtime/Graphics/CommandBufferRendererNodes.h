#pragma once
// How a command buffer draws a renderer (DrawRenderer): the renderer's render node is made by its
// renderer type's preparation and drawn by the node's own draw callback, all of which live in the
// renderers' library above this one. That library installs a factory at start-up; each run of a
// command buffer that draws renderers takes one node list from it and releases it at the end of
// the run (the nodes' clean-up lets go of what they hold). Without a factory DrawRenderer draws
// nothing. Main thread.

#include <cstdint>

class GfxDevice;

class CommandBufferRendererNodes
{
public:
    // Prepares the live renderer of the instance ID into a node of this list: the node's index, or
    // -1 when the ID names no live renderer or the renderer makes no node.
    virtual std::int32_t PrepareNode(std::int32_t rendererID) = 0;
    // Sets the node's world matrix and transform type on the device.
    virtual void ApplyNodeTransform(std::int32_t node, GfxDevice& device) = 0;
    // Draws the node's sub-mesh (the requested index within the node's own sub-mesh range) with the
    // channels the applied pass reads.
    virtual void DrawNode(std::int32_t node, std::uint32_t channels, int subMesh) = 0;
    // Cleans the nodes up and frees the list.
    virtual void Release() = 0;

protected:
    ~CommandBufferRendererNodes() = default;
};

using CreateCommandBufferRendererNodesFunc = CommandBufferRendererNodes* (*)();

// Installs the factory (null uninstalls).
void SetCommandBufferRendererNodesFactory(CreateCommandBufferRendererNodesFunc create);
// A new node list, or null when no factory is installed.
CommandBufferRendererNodes* CreateCommandBufferRendererNodes();
