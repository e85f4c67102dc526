// Adapting a mesh's vertex data to what the device reads: channel formats the device cannot take
// become Float, and one-byte colours are kept in the device's byte order (a mesh flag records it;
// every reader and the stored form see r, g, b, a).

#include <utility>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
bool HasByteColors(const VertexData& vertices)
{
    const ChannelInfo& color = vertices.GetChannel(kShaderChannelColor);
    return vertices.HasChannel(kShaderChannelColor) && color.format == kChannelFormatColor && color.dimension >= 4;
}

void ExchangeRedAndBlue(VertexData& vertices)
{
    if (!HasByteColors(vertices))
        return;
    std::uint8_t* bytes = vertices.GetChannelDataPtr(kShaderChannelColor);
    if (bytes == nullptr)
        return;
    const std::uint32_t stride = vertices.GetChannelStride(kShaderChannelColor);
    for (std::uint32_t v = 0; v < vertices.GetVertexCount(); ++v, bytes += stride)
        std::swap(bytes[0], bytes[2]);
}

bool DeviceDescribesVertexFormats(const GraphicsCaps& caps)
{
    for (std::uint32_t dimensions : caps.vertexFormatDimensions)
    {
        if (dimensions != 0)
            return true;
    }
    return false;
}
} // namespace

void Mesh::EnsureSupportedChannelFormats()
{
    const GraphicsCaps* caps = GetGraphicsCaps();
    if (GetCurrentGfxDeviceOrMain() == nullptr || caps == nullptr || !DeviceDescribesVertexFormats(*caps))
        return;
    ChannelFormats formats = GetVertexData().GetChannelFormats();
    std::uint32_t convert = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        ChannelFormat& format = formats.formats[channel];
        if (format.dimension == 0 || format.format == kChannelFormatFloat || format.format >= kChannelFormatCount)
            continue;
        if ((caps->vertexFormatDimensions[format.format] & (1u << (format.dimension - 1))) == 0)
        {
            format.format = kChannelFormatFloat;
            if (channel == kShaderChannelNormal)
                format.dimension = 3;
            convert |= 1u << channel;
        }
    }
    if (convert != 0)
    {
        if ((convert & (1u << kShaderChannelColor)) != 0)
            RestoreColorOrderIfSwapped(true);
        SharedMeshData& data = GetWritableMeshData();
        data.m_VertexData.Resize(GetVertexCount(), convert, 0, GetStreamChannelMasks(), formats);
        SetChannelsDirty(convert, false);
    }
    UpdateColorOrder(true);
}

void Mesh::SwapColorsToDeviceOrder(bool convertData)
{
    const GraphicsCaps* caps = GetGraphicsCaps();
    const bool wanted = caps != nullptr && caps->vertexColorsBGRA;
    const bool current = (m_MeshFlags & kMeshColorsInDeviceOrder) != 0;
    if (wanted == current)
        return;
    if (convertData)
    {
        ExchangeRedAndBlue(GetWritableMeshData().m_VertexData);
        m_MeshFlags |= kMeshVerticesDirty;
    }
    m_MeshFlags = wanted ? (m_MeshFlags | kMeshColorsInDeviceOrder)
                         : static_cast<std::uint8_t>(m_MeshFlags & ~kMeshColorsInDeviceOrder);
}

void Mesh::RestoreColorOrder(bool convertData)
{
    if (convertData)
    {
        ExchangeRedAndBlue(GetWritableMeshData().m_VertexData);
        m_MeshFlags |= kMeshVerticesDirty;
    }
    m_MeshFlags &= static_cast<std::uint8_t>(~kMeshColorsInDeviceOrder);
}

void Mesh::UpdateColorOrder(bool convertData)
{
    if (HasByteColors(GetVertexData()))
        SwapColorsToDeviceOrder(convertData);
    else
        m_MeshFlags &= static_cast<std::uint8_t>(~kMeshColorsInDeviceOrder);
}

void Mesh::RestoreColorOrderIfSwapped(bool convertData)
{
    if ((m_MeshFlags & kMeshColorsInDeviceOrder) != 0)
        RestoreColorOrder(convertData);
}
