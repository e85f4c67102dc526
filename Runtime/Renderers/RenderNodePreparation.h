#pragma once
// Turning a visible renderer into a render node of the frame. Culling hands each visible renderer
// over with the page buffer of the node queue it goes to; a renderer type takes the per-node data
// it needs from that buffer (never from the general allocator) and may make no node at all.
// Preparation runs where a camera's nodes are prepared; a page buffer belongs to one caller.

#include <cstdint>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Renderer;

// One visible renderer and the page buffer of its node queue.
struct VisibleRendererEntry
{
    Renderer* renderer;
    PageAllocatedBuffer* nodeData;
};

// Appends a node with the renderer's common data (its stored world matrix and transform type, its
// renderer type, its first sorting entry; no custom data) and returns its index; -1, reported,
// when the array cannot grow.
std::int32_t PrepareRenderNodeDefault(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry);

// size bytes of per-node data at the buffer's used count, after starting a page of 32,768 bytes
// when they do not fit; null when no page could be had or size exceeds a page.
void* TakeRenderNodeData(PageAllocatedBuffer& buffer, std::uint32_t size);
