#pragma once
// The small textures the engine makes itself once the graphics device exists: plain colours, a
// flat normal map, the light attenuation, halo and specular look-ups, random rotations, dither
// masks and a neutral default texture per texture dimension. InitializeBuiltinTextures makes them
// and binds them to the device's built-in texture properties; shader texture properties without a
// texture fall back to the default of their dimension. The objects live until every object is
// unloaded; getters answer null before creation (and after the unload). Main thread.

#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

class Texture2D;
class Texture2DArray;
class Texture3D;
class Cubemap;
class CubemapArray;

// Writes one texel: (texture, texel bytes, x, y, width, height).
using BuiltinTextureFill = void (*)(Texture2D& texture, std::uint8_t* texel, int x, int y, int width,
                                    int height);

// Makes every built-in texture and binds them; returns at once while they exist.
void InitializeBuiltinTextures();

// A run-time 2-D texture (hide flags 125) filled texel by texel, then uploaded (with rebuilt mips
// when asked).
Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format,
                                  BuiltinTextureFill fill, int colorSpace, bool mipmaps);
// The same for 16-bit single-channel texels (format 9), linear, without mips.
Texture2D* CreateBuiltinTexture2D16(const char* name, int width, int height, BuiltinTextureFill fill);
// Calls fill for every texel of level 0, rows top to bottom without gaps; the 16-bit walk steps
// by whole 16-bit words.
void FillTexturePixels(Texture2D& texture, BuiltinTextureFill fill);
void FillTexturePixels16(Texture2D& texture, BuiltinTextureFill fill);

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetHaloTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetDitherMaskTexture2D();
CubemapArray* GetDefaultCubeArrayTexture();
Cubemap* GetBlackCubeTexture();
Texture3D* GetDitherMaskTexture3D();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
// The neutral texture of a TextureDimension (0 for dimensions without one on this device).
TextureID GetDefaultTextureIDForDimension(int dimension);
// The fall-back binding of a shader texture property of a TextureDimension; null outside 0-6.
const BuiltinTextureSlot* GetDefaultTextureBinding(int dimension);
