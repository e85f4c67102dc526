#include "Runtime/Graphics/SplashQuadDrawing.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Textures/BuiltinTextures.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
InstanceID s_SplashQuadMaterialID = 0;
// SetPass option of the quads: the pass is applied for immediate drawing.
constexpr int kSplashPassFlags = 1;
} // namespace

bool CanDrawSplashQuads()
{
    return GetCurrentGfxDevice() != nullptr && GetGlobalShaderPassContext() != nullptr &&
           Shader::Find(core::string(kSplashQuadShaderName, kMemTempAlloc)) != nullptr;
}

void DrawSplashQuad(const Rectf& rect, Texture* texture, const Rectf& uvRect, const ColorRGBAf& color)
{
    if (!CanDrawSplashQuads())
        return;
    GfxDevice& device = *GetCurrentGfxDevice();
    Material* material = GetBuiltinMaterial(s_SplashQuadMaterialID, kSplashQuadShaderName);
    if (texture == nullptr)
        texture = GetWhiteTexture();
    if (material == nullptr || texture == nullptr)
        return;
    static const int mainTex = PropertyNameToID("_MainTex");
    material->SetTexture(mainTex, texture->GetInstanceID());
    const int channels = material->SetPass(0, *GetGlobalShaderPassContext(), 0, kSplashPassFlags);
    if (channels == -1)
        return;
    device.ImmediateBegin(kPrimitiveQuads, static_cast<std::uint32_t>(channels));
    device.ImmediateColor(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f);
    const float x0 = rect.x;
    const float y0 = rect.y;
    const float x1 = rect.x + rect.width;
    const float y1 = rect.y + rect.height;
    const float u0 = uvRect.x;
    const float v0 = uvRect.y;
    const float u1 = uvRect.x + uvRect.width;
    const float v1 = uvRect.y + uvRect.height;
    device.ImmediateTexCoordAll(u0, v0, 0.0f);
    device.ImmediateVertex(x0, y0, 0.0f);
    device.ImmediateTexCoordAll(u0, v1, 0.0f);
    device.ImmediateVertex(x0, y1, 0.0f);
    device.ImmediateTexCoordAll(u1, v1, 0.0f);
    device.ImmediateVertex(x1, y1, 0.0f);
    device.ImmediateTexCoordAll(u1, v0, 0.0f);
    device.ImmediateVertex(x1, y0, 0.0f);
    device.ImmediateEnd();
}
