#pragma once
// The pixel calls of MoxelEngine.Texture2D: single pixels, bilinear reads and rectangles of float
// colours on the texture's CPU copy.

void RegisterTexture2DPixelBindings();
