#pragma once
// ImageFilters: a camera's image filters and the image blit (see the class).

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector2.h"

class Behaviour;
class Material;
class RenderTexture;
class Texture;
struct ShaderPassContext;

// What an image filter is called with: its behaviour, the picture so far and where the filter
// writes its result (null for the back buffer).
typedef void (*ImageFilterFunction)(Behaviour* behaviour, RenderTexture* source, RenderTexture* destination);

// One registered filter. A filter that transforms to LDR makes the temporaries after it LDR; an
// after-opaque one runs right after the opaque geometry instead of at the end of the camera.
struct ImageFilter
{
    Behaviour* behaviour = nullptr;
    ImageFilterFunction function = nullptr;
    bool transformsToLDR = false;
    bool afterOpaque = false;
};

// A camera's two image-filter lists (after-opaque and final), each kept in the order of the
// behaviours' components on their game object, and the chain that runs a list through temporary
// render textures; with them, the full-screen quad blit of custom render textures, command buffers
// and scripts. The blit draws a material's pass over the whole current render target as one quad:
// the quad covers 0..1 under an orthographic projection; the source texture, when given, is bound
// as "_MainTex" with the blit's scale and offset. Main thread.
class ImageFilters
{
public:
    // Registering a filter again moves it to its place: entries of the same behaviour and function
    // are removed from both lists first.
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry of the behaviour and function from both lists.
    void RemoveImageFilter(const ImageFilter& filter);
    bool HasImageFilters() const { return !m_AfterOpaqueFilters.empty() || !m_FinalFilters.empty(); }
    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaqueFilters; }
    const dynamic_array<ImageFilter>& GetFinalFilters() const { return m_FinalFilters; }

    // Runs the filters as a chain from source to destination (null for the back buffer): each
    // filter but the last writes into a pooled temporary that the next one reads, the last one
    // writes destination; a filter never reads what it writes. Intermediates go back to the pool.
    // Without filters the source is copied when it differs. Runs over a copy of the list, so the
    // filters may register and unregister filters while they run.
    static void DoRender(RenderTexture* source, RenderTexture* destination, dynamic_array<ImageFilter> filters);

    // Option of Blit: make destination the active target first (otherwise the caller has bound it).
    static constexpr std::uint32_t kBlitSetDestination = 0x1;

    // Draws pass (every pass for -1) of material into the current target; depthSlice is the slice
    // of destination bound with kBlitSetDestination, and argument is passed on unused. A pass the
    // material lacks is reported ("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with
    // %d passes)") and draws nothing; without a material nothing happens.
    static void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                     Material* material, int pass, std::uint32_t flags, int argument, const Vector2f& scale,
                     const Vector2f& offset);
    // A full-screen copy of source into destination (made the active target) with the first pass
    // of the built-in blit material ("Hidden/BlitCopy"); false, with nothing drawn, without that
    // shader.
    static bool BlitDefault(ShaderPassContext& context, Texture* source, RenderTexture* destination);
    // Installs Blit as the graphics helpers' image blit (the run-time initialiser does it for the
    // player; tests call it).
    static void InstallImageBlit();

private:
    dynamic_array<ImageFilter> m_AfterOpaqueFilters = dynamic_array<ImageFilter>(kMemRenderer);
    dynamic_array<ImageFilter> m_FinalFilters = dynamic_array<ImageFilter>(kMemRenderer);
};

// The material of the built-in shader "Hidden/ConvertTexture" (texture conversion draws its first
// pass), made on first use and made again once destroyed; null, with the error "Unable to use
// Blit. Shader is not yet initialized!", while the shader is not loaded.
Material* GetConvertTextureMaterial();
