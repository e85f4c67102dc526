#include "Runtime/Graphics/GraphicsHelper.h"

#include <algorithm>

#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
ClearQuadPassApply s_ClearQuadPassApply = nullptr;
ImageBlitFunction s_ImageBlit = nullptr;

// The quad vertex of the image blits: position and the first texture coordinate.
constexpr std::uint32_t kQuadVertexChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
struct QuadVertex
{
    float x, y, z;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 20, "the quad vertex format's single stream");
constexpr float kBlitQuadDepth = 0.1f;

StaticVertexFormat s_QuadVertexFormat;
[[maybe_unused]] const bool s_QuadVertexFormatListed =
    RegisterStaticVertexFormat(&s_QuadVertexFormat, kQuadVertexChannels);

// The clear quad lies at z -100 inside the projection's near -1 and far 100.
constexpr float kQuadDepth = -100.0f;
}

void SetClearQuadPassApply(ClearQuadPassApply apply)
{
    s_ClearQuadPassApply = apply;
}

bool GraphicsHelper::NeedsQuadClear()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = *GetGraphicsCaps();
    if (caps.clearWithQuad)
        return true;
    if (caps.clearsHonourViewport)
        return false;
    const RectInt viewport = device->GetViewport();
    const int mip = std::clamp(device->GetActiveMipLevel(), 0, 31);
    const int width = std::max(device->GetActiveRenderTargetWidth() >> mip, 1);
    const int height = std::max(device->GetActiveRenderTargetHeight() >> mip, 1);
    return viewport.x != 0 || viewport.y != 0 || viewport.width != width || viewport.height != height;
}

void GraphicsHelper::Clear(std::uint32_t clearFlags, const ColorRGBAf& color, int stencil, ShaderPassContext& context,
                           float depth)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    if (NeedsQuadClear())
        ClearWithQuad(clearFlags, color, stencil, context, depth);
    else
        device->Clear(clearFlags, color, depth, stencil);
}

void GraphicsHelper::ClearWithQuad(std::uint32_t clearFlags, const ColorRGBAf& color, int, ShaderPassContext& context,
                                   float)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    std::uint32_t channels = 0;
    if (device == nullptr || s_ClearQuadPassApply == nullptr)
        return;
    const Matrix4x4f world = device->GetWorldMatrix();
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(identity);
    if (s_ClearQuadPassApply(static_cast<int>(clearFlags & 7), context, channels))
    {
        const bool wireframe = device->GetWireframe();
        device->SetWireframe(false);
        device->ImmediateBegin(kPrimitiveQuads, channels);
        device->ImmediateColor(color.r, color.g, color.b, color.a);
        device->ImmediateVertex(0.0f, 0.0f, kQuadDepth);
        device->ImmediateVertex(0.0f, 1.0f, kQuadDepth);
        device->ImmediateVertex(1.0f, 1.0f, kQuadDepth);
        device->ImmediateVertex(1.0f, 0.0f, kQuadDepth);
        device->ImmediateEnd();
        device->SetWireframe(wireframe);
    }
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);
}

void SetImageBlitFunction(ImageBlitFunction blit)
{
    s_ImageBlit = blit;
}

ImageBlitFunction GetImageBlitFunction()
{
    return s_ImageBlit;
}

bool GraphicsHelper::FillQuad(GfxDevice& device, bool flipY, const Rectf& uvRect, DynamicGeometryChunk& chunk)
{
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    if (buffer == nullptr || !buffer->GetChunk(sizeof(QuadVertex), 4, 0, kPrimitiveQuads, chunk))
        return false;
    float y0 = uvRect.y;
    float y1 = uvRect.y + uvRect.height;
    if (flipY)
        std::swap(y0, y1);
    const float x0 = uvRect.x;
    const float x1 = uvRect.x + uvRect.width;
    QuadVertex* vertices = static_cast<QuadVertex*>(chunk.vertices);
    vertices[0] = QuadVertex{0.0f, 0.0f, kBlitQuadDepth, x0, y0};
    vertices[1] = QuadVertex{0.0f, 1.0f, kBlitQuadDepth, x0, y1};
    vertices[2] = QuadVertex{1.0f, 1.0f, kBlitQuadDepth, x1, y1};
    vertices[3] = QuadVertex{1.0f, 0.0f, kBlitQuadDepth, x1, y0};
    buffer->ReleaseChunk(chunk, 4, 0);
    return true;
}

void GraphicsHelper::DrawQuad(GfxDevice& device, std::uint32_t channelMask, DynamicGeometryChunk& chunk)
{
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    const VertexFormat* format = s_QuadVertexFormat.format;
    if (buffer == nullptr || format == nullptr)
        return;
    buffer->DrawChunk(chunk, channelMask, kQuadVertexChannels, format->GetVertexDeclaration(channelMask, nullptr, 0),
                      nullptr, 0);
}

void GraphicsHelper::FillAndDrawQuad(GfxDevice& device, std::uint32_t channelMask, bool flipY, const Rectf& uvRect)
{
    DynamicGeometryChunk chunk;
    if (FillQuad(device, flipY, uvRect, chunk))
        DrawQuad(device, channelMask, chunk);
}
