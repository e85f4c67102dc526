#pragma once
// The pass application that quad clears draw with: a pass of the built-in clear shader applied
// with the shader's own default properties. The engine's graphics start installs it as the
// graphics helper's clear-quad hook.

#include <cstdint>

struct ShaderPassContext;

// Applies pass (0..7, the clear flags) of the clear shader's active sub-shader over context and
// gives the vertex channels it needs. False, applying nothing, when the clear shader is missing,
// has no built form or its active sub-shader does not have exactly 8 passes.
bool ApplyClearShaderPass(int pass, ShaderPassContext& context, std::uint32_t& channelMask);
