#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/SavedDeviceMatrices.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Word.h"

// Programs linking the camera library keep the blit's installation (the linker is told to need this).
extern "C" const char MoxelImageFiltersLinked = 0;

namespace
{
void InstallImageBlitEntry(void*)
{
    ImageFilters::InstallImageBlit();
}

void RemoveImageBlitEntry(void*)
{
    SetImageBlitFunction(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_ImageBlitEntry(&InstallImageBlitEntry, &RemoveImageBlitEntry);

const Rectf kWholeTexture{0.0f, 0.0f, 1.0f, 1.0f};
} // namespace

void ImageFilters::InstallImageBlit()
{
    SetImageBlitFunction(&ImageFilters::Blit);
}

void ImageFilters::Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                        Material* material, int pass, std::uint32_t flags, int, const Vector2f& scale,
                        const Vector2f& offset)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr || material == nullptr)
        return;
    // Built only when needed: a rebuild would drop the values the caller set for this blit.
    const SharedMaterialData* shared = material->GetSharedMaterialData();
    if (shared == nullptr || !shared->IsBuilt())
        material->BuildProperties();
    const int passCount = material->GetPassCount();
    if (pass >= passCount)
    {
        ErrorString(FormatString("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                                 material->GetName(), passCount)
                        .c_str());
        return;
    }
    if ((flags & kBlitSetDestination) != 0)
        RenderTexture::SetActive(destination, 0, -1, depthSlice, 0);
    if (source != nullptr)
    {
        static const int mainTex = PropertyNameToID("_MainTex");
        material->SetTexture(mainTex, source->GetInstanceID());
        material->SetTextureScaleAndOffset(mainTex, scale, offset);
    }

    SavedDeviceMatrices matrices;
    matrices.Save(*device);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    DynamicGeometryChunk chunk;
    if (GraphicsHelper::FillQuad(*device, false, kWholeTexture, chunk))
    {
        for (int i = pass < 0 ? 0 : pass; i < (pass < 0 ? passCount : pass + 1); ++i)
        {
            const int channels = material->SetPass(i, context, 0, 0);
            if (channels != -1)
                GraphicsHelper::DrawQuad(*device, static_cast<std::uint32_t>(channels), chunk);
        }
    }
    matrices.Restore();
}
