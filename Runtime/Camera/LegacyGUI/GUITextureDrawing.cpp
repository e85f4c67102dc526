#include "Runtime/Camera/LegacyGUI/GUITextureDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Position, colour and the first texture coordinate.
constexpr std::uint32_t kGUIVertexChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// Lightmap textures of this format keep their scale.
constexpr int kLightmapFormatKeepsScale = 6;
constexpr int kTextureDimension2D = 2;
// The immediate-mode GUI's pixel scale, 1 while it sets none.
constexpr float kGUIPixelScale = 1.0f;

struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "the GUI vertex format's single stream");

constexpr std::uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

StaticVertexFormat s_GUIVertexFormat;
[[maybe_unused]] const bool s_GUIVertexFormatListed =
    RegisterStaticVertexFormat(&s_GUIVertexFormat, kGUIVertexChannels);

struct GUIPropertyNames
{
    FastPropertyName mainTex;
    FastPropertyName rect;
    FastPropertyName borderWidth;
    FastPropertyName cornerRadius;
    FastPropertyName pixelScale;

    GUIPropertyNames()
    {
        mainTex.Init("_MainTex");
        rect.Init("_Rect");
        borderWidth.Init("_BorderWidth");
        cornerRadius.Init("_CornerRadius");
        pixelScale.Init("_PixelScale");
    }
};
const GUIPropertyNames s_Names;

InstanceID s_GUITextureMaterialID = 0;

constexpr ClassID kGUITextureClassID = 131;

void CleanupGUITextureClass()
{
    s_GUITextureMaterialID = 0;
}

void AttachGUITextureClassHooksEntry(void*)
{
    AttachGUITextureClassHooks();
}

void DetachGUITextureClassHooksEntry(void*)
{
    AttachCoreClassHooks(kGUITextureClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_GUITextureClassHooksEntry(&AttachGUITextureClassHooksEntry,
                                                                &DetachGUITextureClassHooksEntry);

float Nearest(float value)
{
    return std::floor(value + 0.5f);
}

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Scale of one side of a texture whose data fills only part of its device texture.
float DataToDeviceScale(int dataSize, int deviceSize, int limit)
{
    const int device = deviceSize >> limit;
    return device < 1 ? 1.0f : static_cast<float>(dataSize >> limit) / static_cast<float>(device);
}

// "_MainTex", scaled to the part of a non-power-of-two texture's device texture its data covers.
void SetGUIMainTexture(Material& material, const Texture& texture, int dataWidth, int dataHeight)
{
    const int mainTex = s_Names.mainTex.index;
    material.SetTexture(mainTex, texture.GetInstanceID());
    if (!material.HasProperty(mainTex))
        return;
    Vector2f scale(1.0f, 1.0f);
    if (texture.GetDimension() == kTextureDimension2D &&
        (!IsPowerOfTwo(dataWidth) || !IsPowerOfTwo(dataHeight)) &&
        texture.GetLightmapFormat() != kLightmapFormatKeepsScale)
    {
        const int limit = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
        scale = Vector2f(DataToDeviceScale(dataWidth, texture.GetGLWidth(), limit),
                         DataToDeviceScale(dataHeight, texture.GetGLHeight(), limit));
    }
    material.SetTextureScaleAndOffset(mainTex, scale, Vector2f(0.0f, 0.0f));
}

// The rectangle as given, and a shape of no border and no rounding.
void SetGUIShapeProperties(Material& material, const Rectf& screenRect)
{
    const float rect[4] = {screenRect.x, screenRect.y, screenRect.width, screenRect.height};
    material.SetFloatArray(s_Names.rect.index, rect, 4);
    material.SetFloat(s_Names.borderWidth.index, 0.0f);
    const int radius = std::min({static_cast<int>(Nearest(screenRect.height * 0.5f)), 0,
                                 static_cast<int>(Nearest(screenRect.width * 0.5f))});
    material.SetFloat(s_Names.cornerRadius.index, static_cast<float>(radius));
    material.SetFloat(s_Names.pixelScale.index, kGUIPixelScale);
}

// The quad of the whole texture into the chunk; false without one.
bool BuildGUITextureGeometry(DynamicGeometryBuffer& buffer, DynamicGeometryChunk& chunk,
                             const Rectf& screenRect, const Texture& texture, ColorRGBA32 color)
{
    const Vector2f texel = texture.GetTexelSize();
    const float uMax = static_cast<float>(texture.GetDataWidth()) * texel.x;
    const float vMax = static_cast<float>(texture.GetDataHeight()) * texel.y;
    const Rectf snapped = SnapRectToPixelGrid(screenRect);
    const float x0 = snapped.x;
    const float x1 = snapped.x + snapped.width;
    const float y0 = snapped.y;
    const float y1 = snapped.y + snapped.height;
    if (!buffer.GetChunk(sizeof(GUIVertex), 4, 6, kPrimitiveTriangles, chunk))
        return false;
    GUIVertex* vertices = static_cast<GUIVertex*>(chunk.vertices);
    vertices[0] = GUIVertex{x0, y1, 0.0f, color, 0.0f, 0.0f};
    vertices[1] = GUIVertex{x1, y1, 0.0f, color, uMax, 0.0f};
    vertices[2] = GUIVertex{x0, y0, 0.0f, color, 0.0f, vMax};
    vertices[3] = GUIVertex{x1, y0, 0.0f, color, uMax, vMax};
    std::copy(kQuadIndices, kQuadIndices + 6, chunk.indices);
    buffer.ReleaseChunk(chunk, 4, 6);
    return true;
}
} // namespace

Vector2f SnapPointToPixelGrid(const Vector2f& point)
{
    return Vector2f(Nearest(point.x), Nearest(point.y));
}

Rectf SnapRectToPixelGrid(const Rectf& rect)
{
    const Vector2f first = SnapPointToPixelGrid(Vector2f(rect.x, rect.y));
    const Vector2f second = SnapPointToPixelGrid(Vector2f(rect.x + rect.width, rect.y + rect.height));
    return Rectf{first.x, first.y, second.x - first.x, second.y - first.y};
}

bool AttachGUITextureClassHooks()
{
    return AttachCoreClassHooks(kGUITextureClassID, nullptr, nullptr, &CleanupGUITextureClass);
}

Material* GetGUITextureMaterial()
{
    return GetBuiltinMaterial(s_GUITextureMaterialID, kGUITextureShaderName);
}

void DrawTextureWithMaterial(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material,
                             int pass)
{
    Material* guiMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    GfxDevice* device = GetCurrentGfxDevice();
    DynamicGeometryBuffer* buffer = device != nullptr ? device->GetDynamicGeometryBuffer() : nullptr;
    DynamicGeometryChunk chunk;
    if (buffer == nullptr || !BuildGUITextureGeometry(*buffer, chunk, screenRect, *texture, color))
        return;
    Material* drawn = material != nullptr ? material : guiMaterial;
    if (drawn == nullptr)
        return;
    const SharedMaterialData* shared = drawn->GetSharedMaterialData();
    if (shared == nullptr || !shared->IsBuilt())
        drawn->BuildProperties();
    drawn->UnshareMaterialData();
    SetGUIMainTexture(*drawn, *texture, texture->GetDataWidth(), texture->GetDataHeight());
    SetGUIShapeProperties(*drawn, screenRect);

    const int passCount = drawn->GetPassCount();
    if (pass >= passCount)
    {
        ErrorString(FormatString("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d",
                                 pass, drawn->GetName(), passCount)
                        .c_str());
        return;
    }
    ShaderPassContext* context = GetGlobalShaderPassContext();
    const VertexFormat* format = s_GUIVertexFormat.format;
    if (context == nullptr || format == nullptr)
        return;
    for (int i = 0; i < passCount; ++i)
    {
        if (pass >= 0 && i != pass)
            continue;
        const int channels = drawn->SetPass(i, *context, 0, 0);
        if (channels == -1)
            continue;
        const std::uint32_t wanted = static_cast<std::uint32_t>(channels);
        buffer->DrawChunk(chunk, wanted, kGUIVertexChannels, format->GetVertexDeclaration(wanted, nullptr, 0),
                          nullptr, 0);
    }
}
