#pragma once
// Copies between textures on the device: whole textures, one element (array slice or cube face)
// at one mip level or at all of them, and rectangles of one level. Each call checks its arguments
// in a fixed order, reports the first failed check as an error and returns false without touching
// either texture; otherwise it keeps readable CPU copies of 2-D textures in step (sizes compared
// before any byte moves) and asks the calling thread's device for the copy. Main thread.

class Texture;

// The checks every copy and conversion starts with. Null textures ("Graphics.CopyTexture called
// with null source texture", then the destination's); then, in this order, the source and
// destination mip levels, the two element indices, and one element of one texture at one level on
// both sides (texture IDs compared). Each reports its error and is false at the first failure.
bool CheckCopyTexturesNotNull(const Texture* source, const Texture* destination);
bool ValidateCopyTextureElements(const Texture& source, int sourceElement, int sourceMip,
                                 const Texture& destination, int destinationElement, int destinationMip);

bool CopyTextureFull(Texture* source, Texture* destination);
bool CopyTextureElement(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                        int destinationElement, int destinationMip);
bool CopyTextureElementAllMips(Texture* source, int sourceElement, Texture* destination,
                               int destinationElement);
bool CopyTextureRegion(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                       int height, Texture* destination, int destinationElement, int destinationMip,
                       int destinationX, int destinationY);

