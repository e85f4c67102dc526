// Cubemap over the recording device: creation checks, per-face mip rebuilds, the cube upload and
// its refusals, edge smoothing, the streamed upload request and the stored source list.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Image/ImagePixelAccess.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Graphics/Textures/CubemapUpload.h"
#include "Runtime/Graphics/Textures/Tests/FakeAsyncUploadReader.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
int CountMessages(const LogCapture& log, const std::string& message)
{
    int count = 0;
    for (const std::string& entry : log.Messages())
        count += entry == message ? 1 : 0;
    return count;
}

class CubemapTest : public TextureTest
{
protected:
    void RegisterMoreFactories() override { ASSERT_TRUE(RegisterCubemapFactory()); }
    void UnregisterMoreFactories() override { AttachCoreClassFactory(89, nullptr, 0); }

    Cubemap* MakeCube(int size, TextureFormat format, std::int32_t flags, int mipCount = -1)
    {
        Cubemap* cube = Produce<Cubemap>();
        if (cube == nullptr || !cube->InitTexture(size, size, format, flags, 1, mipCount))
            return nullptr;
        return cube;
    }

    // Face f, level 0, texel i gets the bytes (f * 40 + i, 10 + f, 20 + i, 255).
    static void FillFaces(Cubemap& cube)
    {
        SharedTextureData* data = cube.GetWritableImageData();
        for (int face = 0; face < 6; ++face)
        {
            std::uint8_t* level = const_cast<std::uint8_t*>(data->GetLevelData(face, 0));
            const int texels = data->GetWidth() * data->GetWidth();
            for (int i = 0; i < texels; ++i)
            {
                level[i * 4 + 0] = static_cast<std::uint8_t>(face * 40 + i);
                level[i * 4 + 1] = static_cast<std::uint8_t>(10 + face);
                level[i * 4 + 2] = static_cast<std::uint8_t>(20 + i);
                level[i * 4 + 3] = 255;
            }
        }
    }
};

struct InitCase
{
    int width;
    int height;
    int npotSupport;
    int mipCount;
    std::int32_t flags;
    bool accepted;
    const char* message;
};

TEST_F(CubemapTest, CreationChecksInOrder)
{
    const InitCase cases[] = {
        {64, 32, 2, -1, 0, false, "Cubemap faces must be square"},
        {48, 48, 1, -1, 0, true, nullptr},
        {48, 48, 1, 1, 0, true, nullptr},
        {48, 48, 1, 2, kTextureCreateMipmaps, false, "NPOT Cubemaps are not supported"},
        {48, 48, 0, 1, 0, false, "NPOT Cubemaps are not supported"},
        {48, 48, 2, 2, kTextureCreateMipmaps, true, nullptr},
        {48, 40, 1, 1, 0, false, "Cubemap faces must be square"},
        {32, 32, 0, -1, kTextureCreateMipmaps, true, nullptr},
    };
    for (const InitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " npot " << c.npotSupport << " mips "
                                        << c.mipCount);
        GetGraphicsCaps()->nonPowerOfTwoTextures = c.npotSupport;
        Cubemap* cube = Produce<Cubemap>();
        ASSERT_NE(cube, nullptr);
        LogCapture log;
        EXPECT_EQ(cube->InitTexture(c.width, c.height, kTexFormatRGBA32, c.flags, 1, c.mipCount), c.accepted);
        if (c.accepted)
        {
            ASSERT_NE(cube->GetImageData(), nullptr);
            EXPECT_EQ(cube->GetImageData()->GetImageCount(), 6) << "the image count asked for does not matter";
            EXPECT_EQ(cube->GetDimension(), kTexDimCube);
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.message);
            EXPECT_EQ(log.Entries()[0].instanceID, cube->GetInstanceID());
        }
    }
}

TEST_F(CubemapTest, MipsAreRebuiltPerFace)
{
    Cubemap* plain = MakeCube(2, kTexFormatRGBA32, 0);
    ASSERT_NE(plain, nullptr);
    {
        LogCapture log;
        plain->RebuildMipmaps();
        EXPECT_TRUE(log.Entries().empty()) << "a cube without mips has nothing to rebuild";
    }
    Cubemap* cube = MakeCube(2, kTexFormatRGBA32, kTextureCreateMipmaps);
    ASSERT_NE(cube, nullptr);
    FillFaces(*cube);
    cube->RebuildMipmaps();
    const SharedTextureData& data = *cube->GetImageData();
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const std::uint8_t* level1 = data.GetLevelData(face, 1);
        ASSERT_NE(level1, nullptr);
        // The 2 x 2 average of the face's own texels.
        EXPECT_NEAR(level1[0], face * 40 + 1.5, 1.0);
        EXPECT_EQ(level1[1], 10 + face);
    }

    Cubemap* compressed = MakeCube(8, kTexFormatDXT5, kTextureCreateMipmaps);
    ASSERT_NE(compressed, nullptr);
    LogCapture log;
    compressed->RebuildMipmaps();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"});
}

TEST_F(CubemapTest, TheSixFacesGoUpInOneCubeUploadAndTheWrapsClamp)
{
    Cubemap* cube = MakeCube(4, kTexFormatRGBA32, 0);
    ASSERT_NE(cube, nullptr);
    FillFaces(*cube);
    cube->SetName("sky");
    cube->GetSettings().m_WrapU = 0;
    cube->Apply(false, false);
    ASSERT_EQ(m_Device->cubeUploads.size(), 1u);
    const RecordingGfxDevice::CubeUpload& upload = m_Device->cubeUploads[0];
    EXPECT_EQ(upload.texture, cube->GetTextureID());
    EXPECT_EQ(upload.faceSize, 64u);
    EXPECT_EQ(upload.width, 4);
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.flags, 1u);
    ASSERT_EQ(upload.bytes.size(), 6u * 64u);
    const SharedTextureData& data = *cube->GetImageData();
    EXPECT_EQ(0, std::memcmp(upload.bytes.data(), data.GetData(), upload.bytes.size())) << "faces in face order";
    EXPECT_EQ(upload.bytes[5 * 64], 200) << "face 5 starts five face sizes in";
    EXPECT_EQ(cube->GetSettings().m_WrapU, 1);
    EXPECT_EQ(cube->GetSettings().m_WrapW, 1);
    EXPECT_EQ(m_Device->samplers[cube->GetTextureID()].wrapU, 1);
    EXPECT_EQ(Texture::FindTextureByID(cube->GetTextureID()), cube);
    EXPECT_EQ(m_Device->names[cube->GetTextureID()], "sky");
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_TRUE(m_Device->uploads.empty()) << "no 2-D upload of a cube";

    // Made no longer readable: the CPU copy goes after the upload.
    cube->Apply(false, true);
    EXPECT_EQ(m_Device->cubeUploads.size(), 2u);
    EXPECT_EQ(cube->GetImageData(), nullptr);
    LogCapture log;
    ColorRGBAf colors[16];
    EXPECT_FALSE(cube->GetPixels(0, 0, 4, 4, 0, colors, 2));
}

TEST_F(CubemapTest, CubesOfAnotherShapeOrUndecodableDataAreNotUploaded)
{
    // Six images of another count, made through the plain texture's creation.
    Cubemap* five = Produce<Cubemap>();
    ASSERT_NE(five, nullptr);
    ASSERT_TRUE(five->Texture2D::InitTexture(4, 4, kTexFormatRGBA32, 0, 5));
    {
        LogCapture log;
        five->UploadImageData();
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"});
    }
    EXPECT_FALSE(five->IsUploaded());
    // Crunched faces with no decoder to unpack them reach nothing.
    const std::vector<std::uint8_t> stream(64, 0x5A);
    EXPECT_FALSE(UploadCubemapImageData(40, stream.data(), stream.size(), 0, 4, 4, 1, kTexFormatDXT1Crunched, 1, 0,
                                        *m_Device));
    EXPECT_TRUE(m_Device->cubeUploads.empty());
}

TEST_F(CubemapTest, SmoothEdgesFadesEveryLevelTowardsItsNeighbours)
{
    // Without a width or without mips nothing changes.
    Cubemap* single = MakeCube(4, kTexFormatRGBA32, 0);
    ASSERT_NE(single, nullptr);
    FillFaces(*single);
    const std::vector<std::uint8_t> before(single->GetImageData()->GetData(),
                                           single->GetImageData()->GetData() + single->GetImageData()->GetDataSize());
    single->SmoothEdges(2);
    EXPECT_EQ(0, std::memcmp(before.data(), single->GetImageData()->GetData(), before.size()));

    Cubemap* cube = MakeCube(4, kTexFormatRGBAFloat, kTextureCreateMipmaps);
    ASSERT_NE(cube, nullptr);
    SharedTextureData* data = cube->GetWritableImageData();
    ASSERT_EQ(data->GetMipCount(), 3);
    // Every texel of face f holds f on level 0 and 10 f on the 1 x 1 level.
    for (int face = 0; face < 6; ++face)
    {
        for (int level = 0; level < 3; ++level)
        {
            float* texels = reinterpret_cast<float*>(const_cast<std::uint8_t*>(data->GetLevelData(face, level)));
            const int count = (4 >> level) * (4 >> level);
            for (int i = 0; i < count * 4; ++i)
                texels[i] = level == 2 ? 10.0f * face : static_cast<float>(face);
        }
    }
    cube->SmoothEdges(0);
    cube->SmoothEdges(1);
    data = cube->GetWritableImageData();
    auto texel = [&](int face, int level, int x, int y) {
        const float* texels = reinterpret_cast<const float*>(data->GetLevelData(face, level));
        return texels[(y * (4 >> level) + x) * 4];
    };
    // The 1 x 1 level: every face becomes the mean of the six, 10 x (0 + ... + 5) / 6.
    for (int face = 0; face < 6; ++face)
        EXPECT_FLOAT_EQ(texel(face, 2, 0, 0), 25.0f);
    // Level 0: face 0's left edge meets face 4's right edge; their texels meet at the mean.
    EXPECT_FLOAT_EQ(texel(0, 0, 0, 1), 2.0f);
    EXPECT_FLOAT_EQ(texel(4, 0, 3, 1), 2.0f);
    // Width 1 changes only the edge: the interior keeps its value.
    EXPECT_FLOAT_EQ(texel(0, 0, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(texel(5, 0, 2, 2), 5.0f);
}

TEST_F(CubemapTest, SmoothEdgesOfACompressedCubeReportsEveryLevel)
{
    Cubemap* cube = MakeCube(8, kTexFormatDXT1, kTextureCreateMipmaps);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->GetImageData()->GetMipCount(), 4);
    LogCapture log;
    cube->SmoothEdges(2);
    EXPECT_EQ(CountMessages(log, "Can't draw into cubemap"), 4);
}

TEST_F(CubemapTest, SRGBCubesAreSmoothedInLinearColour)
{
    // Two levels: 2 x 2 and the 1 x 1 that the fix-up averages over the six faces.
    Cubemap* cube = MakeCube(2, kTexFormatRGBA32, kTextureCreateMipmaps);
    ASSERT_NE(cube, nullptr);
    cube->SetColorSpaceNoApply(1);
    SharedTextureData* data = cube->GetWritableImageData();
    for (int face = 0; face < 6; ++face)
    {
        std::uint8_t* top = const_cast<std::uint8_t*>(data->GetLevelData(face, 1));
        const std::uint8_t value = face < 3 ? 255 : 0;
        top[0] = top[1] = top[2] = value;
        top[3] = value;
    }
    cube->SmoothEdges(1);
    data = cube->GetWritableImageData();
    // The mean of three white and three black faces is 0.5 in linear colour: 188 stored in sRGB,
    // where an average of the stored bytes would give 128. Alpha is averaged as it is.
    for (int face = 0; face < 6; ++face)
    {
        const std::uint8_t* top = data->GetLevelData(face, 1);
        EXPECT_NEAR(top[0], 188, 1);
        EXPECT_NEAR(top[3], 128, 1);
    }
}

TEST_F(CubemapTest, StreamedCubesUploadThroughTheAsynchronousRoad)
{
    FakeAsyncUploadReader reader;
    AsyncUploadManager manager(&reader);
    SetAsyncUploadManager(&manager);
    Cubemap* cube = MakeCube(2, kTexFormatRGBA32, 0);
    ASSERT_NE(cube, nullptr);
    cube->SetIsReadable(false);
    cube->GetStreamData().path = "cube.resS";
    cube->GetStreamData().offset = 16;
    cube->AwakeFromLoadThreaded();
    const AsyncUploadRequest& request = *cube->GetAsyncUploadFence().request;
    EXPECT_EQ(request.GetDimension(), kTexDimCube);
    EXPECT_EQ(request.faceDataSize, 16u);
    EXPECT_EQ(request.imageDataSize, 96u);
    EXPECT_EQ(request.imageCount, 1);
    EXPECT_EQ((request.samplerWord >> 25) & 0x3Fu, 0x15u) << "wraps U, V, W clamp";
    std::vector<std::uint8_t> file(16 + 96);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i);
    reader.files[request.streamPath.c_str()] = file;
    cube->AwakeFromLoad(0);
    SetAsyncUploadManager(nullptr);
    ASSERT_EQ(m_Device->cubeUploads.size(), 1u);
    EXPECT_EQ(m_Device->cubeUploads[0].faceSize, 16u);
    EXPECT_EQ(m_Device->cubeUploads[0].bytes, std::vector<std::uint8_t>(file.begin() + 16, file.end()));
    EXPECT_EQ(cube->GetSettings().m_WrapV, 1);
}

TEST_F(CubemapTest, ANewCubeStoresSixNullSources)
{
    Cubemap* cube = MakeCube(1, kTexFormatAlpha8, 0);
    ASSERT_NE(cube, nullptr);
    const TestBytes bytes = WriteObjectStream(*cube);
    // The stored form ends with the count 6 and six (file 0, path 0) references after the
    // texture's own fields (which end with the stream info's 12 bytes).
    ASSERT_GE(bytes.size(), 4u + 6u * 12u);
    StreamBytes tail(false);
    tail.I32(6);
    for (int i = 0; i < 6; ++i)
        tail.I32(0).I32(0).I32(0);
    const TestBytes expected = tail.Bytes();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.end() - static_cast<std::ptrdiff_t>(expected.size())));

    Cubemap* read = MakeCube(4, kTexFormatRGBA32, 0);
    ASSERT_NE(read, nullptr);
    read->GetSourceTextures().clear();
    ReadObjectStream(*read, bytes);
    EXPECT_EQ(read->GetSourceTextures().size(), 6u);
    ASSERT_NE(read->GetImageData(), nullptr);
    EXPECT_EQ(read->GetImageData()->GetImageCount(), 6);
    EXPECT_EQ(read->GetDataWidth(), 1);
}
} // namespace
