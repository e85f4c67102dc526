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
#include "Runtime/Shaders/Shader.h"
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

InstanceID s_BlitCopyMaterialID = 0;
InstanceID s_ConvertTextureMaterialID = 0;

// The built-in material of a blit shader; null, reported, while the shader is missing (the error
// shader's material would draw its colour over the target instead of a copy).
Material* GetBlitShaderMaterial(InstanceID& cache, const char* shaderName)
{
    if (Shader::Find(core::string(shaderName, kMemTempAlloc)) == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    return GetBuiltinMaterial(cache, shaderName);
}
} // namespace

Material* GetConvertTextureMaterial()
{
    return GetBlitShaderMaterial(s_ConvertTextureMaterialID, "Hidden/ConvertTexture");
}

bool ImageFilters::BlitDefault(ShaderPassContext& context, Texture* source, RenderTexture* destination)
{
    Material* material = GetBlitShaderMaterial(s_BlitCopyMaterialID, "Hidden/BlitCopy");
    if (material == nullptr)
        return false;
    Blit(context, source, destination, 0, material, 0, kBlitSetDestination, -1, Vector2f(1.0f, 1.0f),
         Vector2f(0.0f, 0.0f));
    return true;
}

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
