#pragma once
// Instanced draws from explicit per-instance arrays: a property store whose
// "moxel_ObjectToWorldArray" holds N world matrices (and optionally arrays of the pass's other
// instanced properties) drawn as N instances of one geometry, split into draws of at most the
// pass's instance capacity. Properties the store does not provide take the material's value for
// every instance. Command buffers and the instanced intermediate renderer draw this way. Runs on
// the thread that records the draws.

#include <cstdint>

#include "Runtime/GfxDevice/GfxBuffers.h"

struct InstancingProps;
class ShaderPropertyStore;
class Matrix4x4f;

// The geometry one instanced draw uses.
struct InstancedGeometry
{
    MeshBuffers buffers;
    DrawBuffersRange range;
};

// Draws the instances of the store's "moxel_ObjectToWorldArray" (nothing when it has none) with
// the pass's InstancingProps (its instance capacity not 0) and the bound programs.
void DrawInstancedWithPropertyArrays(const InstancingProps& props, const ShaderPropertyStore& arrays,
                                     const InstancedGeometry& geometry, std::uint32_t channels);

// Makes store a copy of block (null: empty) plus "moxel_ObjectToWorldArray" = the count matrices,
// at most 1023 of them (more are cut with a warning).
void BuildInstancedDrawProperties(ShaderPropertyStore& store, const Matrix4x4f* matrices, int count,
                                  const ShaderPropertyStore* block);
