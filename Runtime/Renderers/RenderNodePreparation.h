#pragma once
// Turning a visible renderer into a render node of the frame. Culling hands each visible renderer
// over with the page buffer of the node queue it goes to; a renderer type takes the per-node data
// it needs from that buffer (never from the general allocator) and may make no node at all.
// Preparation runs where a camera's nodes are prepared; a page buffer belongs to one caller.

#include <cstdint>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class BaseRenderer;
class Renderer;

// One visible renderer and the page buffer of its node queue.
struct VisibleRendererEntry
{
    BaseRenderer* renderer;
    PageAllocatedBuffer* nodeData;
};

// Appends a node with the renderer's common data (its stored world matrix and transform type, its
// renderer type, its first sorting entry; no custom data) and returns its index; -1, reported,
// when the array cannot grow.
std::int32_t PrepareRenderNodeDefault(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry);

// size bytes of per-node data at the buffer's used count (rounded up to pointer alignment), after
// starting a page of 32,768 bytes when they do not fit; null when no page could be had or size exceeds a page.
void* TakeRenderNodeData(PageAllocatedBuffer& buffer, std::uint32_t size);

// A renderer type's way of preparing one visible renderer: the node's index, or -1 for none.
using PrepareRenderNodeFunc = std::int32_t (*)(dynamic_array<RenderNode>& nodes,
                                               const VisibleRendererEntry& entry);

// The render-node preparation callbacks of one renderer type, registered by its class start-up.
struct RenderNodeCallbacks
{
    PrepareRenderNodeFunc prepare;
};

// Replaces the callbacks of the type (the low six bits of its type byte); they stay registered
// until replaced. Main thread, while classes start.
void RegisterRenderNodeCallbacks(std::uint8_t rendererType, const RenderNodeCallbacks& callbacks);
// The type's callbacks; all null when none were registered.
const RenderNodeCallbacks& GetRenderNodeCallbacks(std::uint8_t rendererType);
// The entry's renderer prepared by its type's registered callback, else (a renderer component) by
// its own PrepareRenderNode; -1 for an intermediate renderer of no registered kind.
std::int32_t PrepareRenderNodeOfType(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry);
