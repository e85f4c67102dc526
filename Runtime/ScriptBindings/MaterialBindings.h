#pragma once
// The internal calls behind MoxelEngine.Material and MoxelEngine.MaterialPropertyBlock.

void RegisterMaterialBindings();
