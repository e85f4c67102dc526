#pragma once
// The render nodes of intermediate renderers (one frame's mesh draws made without a renderer
// component): their preparation is registered for the intermediate renderer type while the
// renderer class is up.

#include <cstdint>

#include "Runtime/Renderers/RenderNodePreparation.h"

// A mesh draw becomes a node with its mesh's rendering data and its property block (a reference the
// node's clean-up drops); an instanced draw a node with its instance properties (likewise), which
// draws its instances in batches that carry the pass's instancing layout and nothing alone. A draw
// whose mesh is gone, or of another kind, makes none (-1).
std::int32_t PrepareIntermediateRendererNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry);
void RegisterIntermediateRendererNodeCallbacks();
void UnregisterIntermediateRendererNodeCallbacks();
