#pragma once
// Cubemap (ClassID 89): a Texture2D whose CPU pixels hold exactly six square images, the faces +X,
// -X, +Y, -Y, +Z, -Z in that order (each with its mip chain), and whose device texture is a cube.
// It keeps Texture2D's storage, pixel calls (the face is the image index), readable flag and
// streaming, and changes what a cube needs: the creation checks, the mip rebuild per face, one
// cube upload of all six faces, the asynchronous upload request, and edge smoothing. Its stored
// form adds the list of source textures it was made from (kept, never read). Its wrap modes are
// always clamp once uploaded. Main thread only (the asynchronous upload is queued on the loading
// thread).

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Textures/Texture2D.h"

class Cubemap : public Texture2D
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Cubemap, Texture2D, 89)

    static constexpr int kFaceCount = 6;

    explicit Cubemap(MemLabelIdentifier label);
    ~Cubemap() override = default;

    // Six null source textures.
    void Reset() override;
    int GetDimension() const override { return kTexDimCube; }
    // width x width faces, six of them whatever image count is asked; false (with an error) for
    // non-square faces or non-power-of-two sizes the device cannot have, else Texture2D's checks.
    bool InitTexture(int width, int height, TextureFormat format, std::int32_t flags = 0, int imageCount = 6,
                     int mipCount = -1, std::intptr_t nativeTexture = 0) override;
    // Each face's chain from its top level; nothing without mips, an error (nothing changed) for
    // block-compressed formats or data that is not six faces.
    void RebuildMipmaps() override;
    // One cube upload of the six faces (decrunched first when crunched); the wrap modes become
    // clamp. A cube of another shape is reported and not uploaded.
    void UploadImageData() override;
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int fillArgument) override;
    // Makes the texels near the face edges agree with the neighbouring faces on every level,
    // fading over width texels (in linear colour for sRGB cubes). The device texture is not
    // updated (Apply does that).
    void SmoothEdges(int width);

    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }
    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    // Runs the fix-up on one level of the six faces; false when a face cannot be drawn into.
    bool SmoothLevel(int level, int size, int width, float* const (&work)[kFaceCount]);

    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};

// Attaches the factory to the record of ClassID 89.
bool RegisterCubemapFactory();
