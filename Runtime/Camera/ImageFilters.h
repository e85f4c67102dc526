#pragma once
// ImageFilters: drawing a material's pass over the whole current render target as one quad (the
// image blit of custom render textures, command buffers and scripts). The quad covers 0..1 under
// an orthographic projection; the source texture, when given, is bound as "_MainTex" with the
// blit's scale and offset. Main thread.

#include <cstdint>

#include "Runtime/Math/Vector2.h"

class Material;
class RenderTexture;
class Texture;
struct ShaderPassContext;

namespace ImageFilters
{
// Option of Blit: make destination the active target first (otherwise the caller has bound it).
constexpr std::uint32_t kBlitSetDestination = 0x1;

// Draws pass (every pass for -1) of material into the current target; depthSlice is the slice of
// destination bound with kBlitSetDestination, and argument is passed on unused. A pass the
// material lacks is reported ("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d
// passes)") and draws nothing; without a material nothing happens.
void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material* material,
          int pass, std::uint32_t flags, int argument, const Vector2f& scale, const Vector2f& offset);
// A full-screen copy of source into destination (made the active target) with the first pass of
// the built-in blit material ("Hidden/BlitCopy"); false, with nothing drawn, without that shader.
bool BlitDefault(ShaderPassContext& context, Texture* source, RenderTexture* destination);
// Installs Blit as the graphics helpers' image blit (the run-time initialiser does it for the
// player; tests call it).
void InstallImageBlit();
} // namespace ImageFilters

// The material of the built-in shader "Hidden/ConvertTexture" (texture conversion draws its first
// pass), made on first use and made again once destroyed; null, with the error "Unable to use
// Blit. Shader is not yet initialized!", while the shader is not loaded.
Material* GetConvertTextureMaterial();
