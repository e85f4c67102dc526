#pragma once
// Packing textures into one Texture2D atlas: the atlas is sized from the textures' total area,
// three placement orders are tried, the atlas grows up to the maximum size and the textures shrink
// when even that is too small; then the pixels are copied in, DXT1/DXT5 blocks kept compressed
// when every source allows it, and each texture's rectangle is returned in 0..1 atlas coordinates.
// Main thread (it re-creates and uploads the atlas).

class Texture2D;
struct Rectf;

// count entries of textures (null entries and repeats allowed) placed into atlas; outRects gets
// one rectangle per entry ((0, 0, 0, 0) for null entries, the same one for repeats). False when
// nothing fits after 100 shrinking rounds (atlas unchanged) or the atlas cannot take the chosen
// size and format. With apply the atlas is finished (FinishAtlasTexture).
bool PackTextures(Texture2D& atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* outRects, int padding,
                  bool apply, bool makeNoLongerReadable);

// An uncompressed atlas with mips rebuilds them; with makeNoLongerReadable the atlas gives its
// pixels up to scripts; then it is uploaded.
void FinishAtlasTexture(Texture2D& atlas, bool makeNoLongerReadable);
