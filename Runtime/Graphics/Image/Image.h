#pragma once
// Image: an ImageReference that owns its pixels. The storage is one 16-byte aligned block of
// rowBytes x height + 16 bytes under the label NewDelete, the 16 bytes after the last row zeroed
// (the pixels themselves are not initialised); rowBytes is always width x bytes per pixel. Sizes
// or formats that cannot hold pixels give an image without them. One thread at a time.

#include "Runtime/Graphics/Image/ImageReference.h"

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    // As above, then the pixels copied in from a view of sourceData (when both exist).
    Image(int width, int height, int sourceRowBytes, TextureFormat format, const void* sourceData);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // New size and format; the old pixels are not kept. The block is kept when exactSize is set and
    // the byte size is unchanged, or when exactSize is clear and the block is large enough.
    void ReformatImage(int width, int height, TextureFormat format, bool exactSize);
    // The source's size, format and pixels; nothing when the source is this image.
    void CopyFrom(const ImageReference& source, bool exactSize);
    // New storage of the given size and format, filled by blitting source with mode; the source
    // may be this image itself.
    void ReformatAndConvert(const ImageReference& source, int width, int height, TextureFormat format, int mode);
    // ReformatAndConvert from itself unless size and format already match.
    void ReformatAndConvertIfNeeded(int width, int height, TextureFormat format, int mode);

private:
    // Sets the fields and allocates a block for them (none when they cannot hold pixels).
    void Allocate(int width, int height, TextureFormat format);
    void Free();
};
