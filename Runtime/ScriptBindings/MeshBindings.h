#pragma once
// The internal calls behind MoxelEngine.Mesh, MoxelEngine.StaticBatchingHelper and
// MoxelEngine.CombineInstanceHelper.

void RegisterMeshBindings();
