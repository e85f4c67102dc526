#pragma once
// Blits where either side holds half or float pixels: conversions between every pair of the eight
// half and float formats, to and from the integer formats through "ARGB 32 bit", and bilinear
// scaling, which always filters in the float format. Values convert as plain numbers (no colour
// space); bytes map to [0, 1] and back with rounding, halves exactly to floats.

#include "Runtime/Graphics/Image/ImageRowConverter.h"

class ImageReference;

// Source integer, destination half or float: false when the source has no route to "ARGB 32 bit".
bool InitConverterToFloat(ImageRowConverter& converter, TextureFormat source, TextureFormat destination);
// Source half or float, destination integer: false when the destination has no route from it.
bool InitConverterFromFloat(ImageRowConverter& converter, TextureFormat source, TextureFormat destination);

// Both images have data and sizes, at least one format is half or float, and this is not a plain
// same-format copy. mode 1 and 2 both filter bilinearly when the sizes differ. Scaling between two
// different half or float formats is refused with an error.
void BlitFloatImage(const ImageReference& source, const ImageReference& destination, int mode);
