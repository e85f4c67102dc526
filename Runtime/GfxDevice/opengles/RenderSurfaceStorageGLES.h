#pragma once
// The GL objects behind render surfaces: a texture when the surface belongs to a TextureID (so that
// shaders can sample it later), renderbuffers when it does not, with a separate stencil
// renderbuffer where the context has no packed depth-stencil; the comparison set-up of shadow maps;
// aliases of one surface's texture under another TextureID; and the release of all of it when the
// last owner goes. Storage GL refused leaves the surface without storage (its creation fails).
// Render thread only; texture records are found and stored through the NativeTextureMap.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES;
struct RenderSurfaceGLES;
struct TextureInfoGLES;

// Prepare the surface in the graphics format and make its storage; false when GL refused it.
bool CreateColorSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, int graphicsFormat);
bool CreateDepthSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, int graphicsFormat);
bool CreateSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES* surface);
// The record of the surface's texture, made with a fresh GL texture when missing; an existing
// record is kept.
TextureInfoGLES* GetSurfaceTextureRecord(GfxDeviceGLES& device, const RenderSurfaceGLES& surface);
// Drops one owner; the last deletes the texture and the renderbuffers.
void ReleaseSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface);
// One more owner, and the surface's own TextureID names the source's GL texture.
void AliasSurfaceTexture(RenderSurfaceGLES* surface, TextureID source);
// Removes the texture's record and deletes its GL texture (unbound from every unit first).
void DeleteTextureRecord(GfxDeviceGLES& device, TextureID texture);
