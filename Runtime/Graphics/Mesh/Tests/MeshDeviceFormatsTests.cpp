// Adapting vertex data to the device: formats the device does not read become Float at awake, and
// one-byte colours are kept in the device's byte order while every reader, conversion and the
// stored form see r, g, b, a.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Graphics/Mesh/VertexLayout.h"
#include "Runtime/Serialize/ObjectCopy.h"

namespace
{
// A device that reads every format with 1 to 4 components except SNorm8, optionally with BGRA
// colours.
class MeshDeviceFormatsTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        m_SavedCaps = *GetGraphicsCaps();
        GraphicsCaps& caps = *GetGraphicsCaps();
        for (std::uint32_t& dimensions : caps.vertexFormatDimensions)
            dimensions = 0xF;
        caps.vertexFormatDimensions[kChannelFormatSNorm8] = 0;
        caps.vertexColorsBGRA = false;
        SetCurrentThreadGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        MeshTest::TearDown();
        SetCurrentThreadGfxDevice(nullptr);
        *GetGraphicsCaps() = m_SavedCaps;
    }

    Mesh* MakeColoredMesh(const std::vector<std::uint8_t>& rgba)
    {
        const std::uint32_t n = static_cast<std::uint32_t>(rgba.size() / 4);
        std::vector<Vector3f> positions(n, Vector3f(0, 0, 0));
        Mesh* mesh = MakeMesh(positions);
        EXPECT_TRUE(mesh->SetColors32(rgba.data(), n));
        return mesh;
    }

    static std::vector<std::uint8_t> StoredColorBytes(const Mesh& mesh)
    {
        const VertexData& data = mesh.GetVertexData();
        const std::uint8_t* bytes = data.GetChannelDataPtr(kShaderChannelColor);
        std::vector<std::uint8_t> out;
        for (std::uint32_t v = 0; v < data.GetVertexCount(); ++v)
            out.insert(out.end(), bytes + v * data.GetChannelStride(kShaderChannelColor),
                       bytes + v * data.GetChannelStride(kShaderChannelColor) + 4);
        return out;
    }

    NullGfxDevice m_Device;
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(MeshDeviceFormatsTest, FormatsTheDeviceCannotReadBecomeFloatAtAwake)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 1, 1}});
    const std::vector<Vector3f> normals = {{0, 0, 1}, {0, -1, 0}};
    ASSERT_TRUE(mesh->SetNormals(normals.data(), 2));
    const float uv[4] = {0.5f, 0.25f, 1, 0};
    ASSERT_TRUE(mesh->SetUv(0, uv, 2, 2));
    ChannelFormats formats = kDefaultChannelFormats;
    formats.formats[kShaderChannelNormal] = ChannelFormat{kChannelFormatSNorm8, 4};
    formats.formats[kShaderChannelTexCoord0] = ChannelFormat{kChannelFormatFloat16, 2};
    ASSERT_TRUE(mesh->ResizeVerticesWithFormats(2, mesh->GetAvailableChannels(),
                                                (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0),
                                                formats));

    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    const VertexData& data = mesh->GetVertexData();
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).format, kChannelFormatFloat);
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).dimension, 3) << "normals become Float x3";
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).format, kChannelFormatFloat16) << "the device reads halves";
    Vector3f back[2];
    ASSERT_TRUE(mesh->GetNormals(back));
    EXPECT_EQ(back[1].y, -1.0f);
    EXPECT_EQ(back[0].z, 1.0f);
}

TEST_F(MeshDeviceFormatsTest, WithoutADeviceOrItsFormatTableNothingIsConverted)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}});
    const Vector3f normal(0, 1, 0);
    ASSERT_TRUE(mesh->SetNormals(&normal, 1));
    ChannelFormats formats = kDefaultChannelFormats;
    formats.formats[kShaderChannelNormal] = ChannelFormat{kChannelFormatSNorm8, 4};
    ASSERT_TRUE(mesh->ResizeVerticesWithFormats(1, mesh->GetAvailableChannels(), 1u << kShaderChannelNormal, formats));
    for (std::uint32_t& dimensions : GetGraphicsCaps()->vertexFormatDimensions)
        dimensions = 0;
    mesh->EnsureSupportedChannelFormats();
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelNormal).format, kChannelFormatSNorm8);
    GetGraphicsCaps()->vertexFormatDimensions[kChannelFormatFloat] = 0xF;
    SetCurrentThreadGfxDevice(nullptr);
    mesh->EnsureSupportedChannelFormats();
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelNormal).format, kChannelFormatSNorm8);
}

TEST_F(MeshDeviceFormatsTest, BgraDevicesGetSwappedBytesWhileReadersSeeRgba)
{
    GetGraphicsCaps()->vertexColorsBGRA = true;
    const std::vector<std::uint8_t> rgba = {10, 20, 30, 40, 50, 60, 70, 80};
    Mesh* mesh = MakeColoredMesh(rgba);
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_NE(mesh->GetMeshFlags() & kMeshColorsInDeviceOrder, 0);
    EXPECT_EQ(StoredColorBytes(*mesh), (std::vector<std::uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));

    std::uint8_t bytes[8];
    ASSERT_TRUE(mesh->GetColors32(bytes));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8), rgba);
    float floats[8];
    ASSERT_TRUE(mesh->GetColors(floats));
    EXPECT_FLOAT_EQ(floats[0], 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(floats[2], 30.0f / 255.0f);

    // The stored form holds r, g, b, a; the mesh keeps the device order afterwards.
    dynamic_array<std::uint8_t> stream(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*mesh, stream, 0));
    EXPECT_EQ(StoredColorBytes(*mesh), (std::vector<std::uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));
    GetGraphicsCaps()->vertexColorsBGRA = false;
    Mesh* loaded = Make<Mesh>();
    ASSERT_TRUE(ReadObjectFromVector(*loaded, stream, 0));
    loaded->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(StoredColorBytes(*loaded), rgba);
    EXPECT_EQ(loaded->GetMeshFlags() & kMeshColorsInDeviceOrder, 0);
}

TEST_F(MeshDeviceFormatsTest, ConvertingSwappedColoursReadsThemAsRgba)
{
    GetGraphicsCaps()->vertexColorsBGRA = true;
    Mesh* mesh = MakeColoredMesh({255, 0, 51, 255});
    ASSERT_NE(mesh->GetMeshFlags() & kMeshColorsInDeviceOrder, 0) << "a setter brings new colours to the device order";
    ChannelFormats formats = kDefaultChannelFormats;
    formats.formats[kShaderChannelColor] = ChannelFormat{kChannelFormatFloat, 4};
    ASSERT_TRUE(mesh->ResizeVerticesWithFormats(1, mesh->GetAvailableChannels(), 1u << kShaderChannelColor, formats));
    EXPECT_EQ(mesh->GetMeshFlags() & kMeshColorsInDeviceOrder, 0);
    float rgba[4];
    ASSERT_TRUE(mesh->GetColors(rgba));
    EXPECT_EQ(rgba[0], 1.0f);
    EXPECT_FLOAT_EQ(rgba[2], 0.2f);
}

TEST_F(MeshDeviceFormatsTest, RawStreamCopiesSeeAndGiveColoursInTheCallersOrder)
{
    GetGraphicsCaps()->vertexColorsBGRA = true;
    const std::vector<std::uint8_t> rgba = {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4};
    Mesh* mesh = MakeColoredMesh(rgba);
    mesh->SwapColorsToDeviceOrder(true);
    ASSERT_NE(mesh->GetMeshFlags() & kMeshColorsInDeviceOrder, 0);
    const VertexData& data = mesh->GetVertexData();
    const int stream = data.GetChannel(kShaderChannelColor).stream;
    const std::size_t stride = data.GetStream(stream).stride;
    const std::size_t offset = data.GetChannel(kShaderChannelColor).offset;
    std::vector<std::uint8_t> raw(2 * stride);
    GetVertexData(mesh, raw.data(), stride, 2, static_cast<std::uint32_t>(stream));
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin() + offset, raw.begin() + offset + 4),
              (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x40}));

    raw[stride + offset] = 0x55;
    SetVertexData(mesh, raw.data() + stride, stride, 1, 1, static_cast<std::uint32_t>(stream));
    EXPECT_EQ(StoredColorBytes(*mesh), (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0x40, 3, 2, 0x55, 4}));
    std::uint8_t back[8];
    ASSERT_TRUE(mesh->GetColors32(back));
    EXPECT_EQ(back[4], 0x55);
}
