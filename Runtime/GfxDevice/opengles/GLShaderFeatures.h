#pragma once
// The shader-feature bits of GraphicsCaps::shaderFeatureBits the OpenGL device tests.

#include <cstdint>

enum GLShaderFeatureBit : std::uint32_t
{
    kGLFeatureInstancing = 0x800,
    kGLFeatureGeometryShaders = 0x1000,
    kGLFeatureCompute = 0x4000,
    kGLFeatureTessellation = 0x20000,
};
