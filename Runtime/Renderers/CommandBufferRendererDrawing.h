#pragma once
// The renderers' side of a command buffer's DrawRenderer: each run's nodes are kept in a node queue
// of their own, each renderer prepared into it by its renderer type (as culling would hand it
// over) and drawn by its node's draw callback within the renderer's sub-mesh range. The renderer
// class installs it when it starts and removes it at its clean-up.

// Installs the node lists of command-buffer runs into the graphics library.
void InstallCommandBufferRendererDrawing();
void UninstallCommandBufferRendererDrawing();
