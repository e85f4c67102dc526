// Cubemap over the recording device: creation checks, per-face mip rebuilds, the cube upload and
// its refusals, edge smoothing, the streamed upload request and the stored source list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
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

// The face table restated for the tests: right axis, down axis and normal of each face.
const int kFaceAxes[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

struct FaceTexel
{
    int face;
    int x;
    int y;
};

// The texels of every face that touch the cube's surface point p (a point on an edge or corner,
// in units of half a texel: the cube spans -size .. size), found by projecting p onto each face.
std::vector<FaceTexel> TexelsAt(const int (&p)[3], int size)
{
    std::vector<FaceTexel> texels;
    for (int face = 0; face < 6; ++face)
    {
        const int (&axes)[3][3] = kFaceAxes[face];
        if (p[0] * axes[2][0] + p[1] * axes[2][1] + p[2] * axes[2][2] != size)
            continue;
        const int u = p[0] * axes[0][0] + p[1] * axes[0][1] + p[2] * axes[0][2];
        const int v = p[0] * axes[1][0] + p[1] * axes[1][1] + p[2] * axes[1][2];
        texels.push_back({face, std::clamp((u + size) / 2, 0, size - 1), std::clamp((v + size) / 2, 0, size - 1)});
    }
    return texels;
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
TEST_F(CubemapTest, SmoothEdgesMakesEveryTexelSharedByTwoOrThreeFacesEqual)
{
    // Random texels on three levels; afterwards every texel pair along the twelve edges and every
    // corner's three texels agree on every level, whichever way the faces are turned.
    Cubemap* cube = MakeCube(8, kTexFormatRGBAFloat, kTextureCreateMipmaps);
    ASSERT_NE(cube, nullptr);
    SharedTextureData* data = cube->GetWritableImageData();
    ASSERT_EQ(data->GetMipCount(), 4);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int face = 0; face < 6; ++face)
    {
        for (int level = 0; level < 4; ++level)
        {
            auto* texels = reinterpret_cast<float*>(const_cast<std::uint8_t*>(data->GetLevelData(face, level)));
            for (int i = 0; i < (8 >> level) * (8 >> level) * 4; ++i)
                texels[i] = value(random);
        }
    }
    cube->SmoothEdges(2);
    data = cube->GetWritableImageData();
    for (int level = 0; level < 4; ++level)
    {
        const int size = 8 >> level;
        auto texel = [&](const FaceTexel& t) {
            return reinterpret_cast<const float*>(data->GetLevelData(t.face, level)) + (t.y * size + t.x) * 4;
        };
        if (size == 1)
        {
            // One texel a face: all six become one value.
            for (int face = 1; face < 6; ++face)
                for (int channel = 0; channel < 4; ++channel)
                    EXPECT_FLOAT_EQ(texel({face, 0, 0})[channel], texel({0, 0, 0})[channel]);
            continue;
        }
        // Points on the surface at every texel centre of every edge and at every corner, in half
        // texels: each coordinate is an odd number between the faces or +-size on a face.
        int checkedPairs = 0;
        for (int a = -size + 1; a <= size - 1; a += 2)
        {
            for (int s1 : {-size, size})
            {
                for (int s2 : {-size, size})
                {
                    const int points[3][3] = {{a, s1, s2}, {s1, a, s2}, {s1, s2, a}};
                    for (const auto& p : points)
                    {
                        const std::vector<FaceTexel> shared = TexelsAt(p, size);
                        ASSERT_EQ(shared.size(), 2u);
                        for (int channel = 0; channel < 4; ++channel)
                            EXPECT_FLOAT_EQ(texel(shared[0])[channel], texel(shared[1])[channel])
                                << "level " << level << " faces " << shared[0].face << "/" << shared[1].face;
                        ++checkedPairs;
                    }
                }
            }
        }
        EXPECT_EQ(checkedPairs, 12 * size);
        for (int cx : {-size, size})
        {
            for (int cy : {-size, size})
            {
                for (int cz : {-size, size})
                {
                    const int corner[3] = {cx, cy, cz};
                    const std::vector<FaceTexel> shared = TexelsAt(corner, size);
                    ASSERT_EQ(shared.size(), 3u);
                    for (int channel = 0; channel < 4; ++channel)
                    {
                        EXPECT_FLOAT_EQ(texel(shared[0])[channel], texel(shared[1])[channel]);
                        EXPECT_FLOAT_EQ(texel(shared[0])[channel], texel(shared[2])[channel]);
                    }
                }
            }
        }
    }
}

TEST_F(CubemapTest, PixelCallsPlaceEachTexelInItsFaceAndLevel)
{
    Cubemap* cube = MakeCube(4, kTexFormatRGBA32, kTextureCreateMipmaps);
    ASSERT_NE(cube, nullptr);
    const std::vector<std::uint8_t> blank(cube->GetImageData()->GetData(),
                                          cube->GetImageData()->GetData() + cube->GetImageData()->GetDataSize());
    // One texel per face on level 0 (SetPixel) and a 2 x 2 block of level 1 (SetPixels).
    for (int face = 0; face < 6; ++face)
    {
        cube->SetPixel(face, 3, 1, ColorRGBAf(face / 5.0f, 1.0f, 0.0f, 1.0f));
        const ColorRGBAf block[4] = {ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f),
                                     ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), ColorRGBAf(0.0f, face / 5.0f, 1.0f, 1.0f)};
        ASSERT_TRUE(cube->SetPixels(0, 0, 2, 2, block, 4, 1, face));
    }
    const SharedTextureData& data = *cube->GetImageData();
    std::vector<std::uint8_t> expected = blank;
    for (int face = 0; face < 6; ++face)
    {
        const std::size_t faceStart = data.GetImageSize() * face;
        const std::size_t level0 = faceStart + (1 * 4 + 3) * 4;
        const std::uint8_t red = static_cast<std::uint8_t>(face * 51);
        expected[level0 + 0] = red;
        expected[level0 + 1] = 255;
        expected[level0 + 2] = 0;
        expected[level0 + 3] = 255;
        const std::size_t level1 = faceStart + 16 * 4;
        for (int i = 0; i < 4; ++i)
        {
            expected[level1 + i * 4 + 0] = 0;
            expected[level1 + i * 4 + 1] = i == 3 ? red : 0;
            expected[level1 + i * 4 + 2] = 255;
            expected[level1 + i * 4 + 3] = 255;
        }
        EXPECT_NEAR(cube->GetPixel(face, 3, 1).r, face / 5.0f, 0.003f);
        ColorRGBAf read[4];
        ASSERT_TRUE(cube->GetPixels(0, 0, 2, 2, 1, read, face));
        EXPECT_NEAR(read[3].g, face / 5.0f, 0.003f);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(data.GetData(), data.GetData() + data.GetDataSize()), expected)
        << "nothing else changed: each face is one image size after the other, its levels in order";
}

// The stored cube up to its image data: name, sides, RGBA32, one level, readable, the image
// count, cube dimension, point filter, no anisotropy, no bias, repeat wraps, no lightmap, linear.
void StoredCubeHeader(StreamBytes& bytes, int width, int height, int imageCount)
{
    bytes.Str("c").I32(width).I32(height).I32(width * height * 4).I32(kTexFormatRGBA32).I32(1).U8(1).Align();
    bytes.I32(imageCount).I32(kTexDimCube);
    bytes.I32(0).I32(1).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
}

TEST_F(CubemapTest, TheStoredFormRoundTripsFacesLevelsAndSources)
{
    Cubemap* cube = MakeCube(4, kTexFormatRGBA32, kTextureCreateMipmaps);
    ASSERT_NE(cube, nullptr);
    FillFaces(*cube);
    cube->RebuildMipmaps();
    cube->SetName("sky");
    cube->GetSourceTextures()[2] = PPtr<Texture2D>(1234);
    const TestBytes bytes = WriteObjectStream(*cube);

    Cubemap* read = Produce<Cubemap>();
    ASSERT_NE(read, nullptr);
    LogCapture log;
    const TestReadResult result = ReadObjectStream(*read, bytes);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_STREQ(read->GetName(), "sky");
    ASSERT_NE(read->GetImageData(), nullptr);
    EXPECT_EQ(read->GetImageData()->GetImageCount(), 6);
    EXPECT_EQ(read->GetImageData()->GetMipCount(), 3);
    EXPECT_EQ(read->GetDataWidth(), 4);
    const SharedTextureData& original = *cube->GetImageData();
    ASSERT_EQ(read->GetImageData()->GetDataSize(), original.GetDataSize());
    EXPECT_EQ(0, std::memcmp(read->GetImageData()->GetData(), original.GetData(), original.GetDataSize()));
    ASSERT_EQ(read->GetSourceTextures().size(), 6u);
    EXPECT_EQ(read->GetSourceTextures()[2].GetInstanceID(), 1234);
    EXPECT_EQ(read->GetSourceTextures()[0].GetInstanceID(), 0);
    EXPECT_EQ(WriteObjectStream(*read), bytes) << "written again, the same bytes";

    // A big-endian 1 x 1 cube: the byte-swapping reader swaps the source count and both members
    // of each reference, never the 8-bit texels.
    StreamBytes big(true);
    StoredCubeHeader(big, 1, 1, 6);
    big.I32(24);
    for (int i = 0; i < 24; ++i)
        big.U8(static_cast<std::uint8_t>(i));
    big.U32(0).U32(0).I32(0).I32(6);
    for (int i = 0; i < 6; ++i)
        big.I32(i == 4 ? 77 : 0).I64(0);
    Cubemap* swapped = Produce<Cubemap>();
    ASSERT_NE(swapped, nullptr);
    const TestReadResult swappedResult = ReadObjectStream<SwappedStreamReadTransfer>(*swapped, big.Bytes());
    EXPECT_FALSE(swappedResult.outOfBounds);
    EXPECT_EQ(swappedResult.consumed, big.Bytes().size());
    ASSERT_NE(swapped->GetImageData(), nullptr);
    ASSERT_NE(swapped->GetImageData()->GetData(), nullptr);
    EXPECT_EQ(swapped->GetImageData()->GetImageCount(), 6);
    EXPECT_EQ(swapped->GetImageData()->GetLevelData(5, 0)[3], 23) << "face 5's texel is the last four bytes";
    ASSERT_EQ(swapped->GetSourceTextures().size(), 6u);
    EXPECT_EQ(swapped->GetSourceTextures()[4].GetInstanceID(), 77);
}

TEST_F(CubemapTest, ForgedStoredCubesAreRefusedBeforeTheirSizesAreUsed)
{
    struct ForgedCase
    {
        const char* what;
        int width;
        int height;
        int imageCount;
        int storedBytes;
        std::int32_t sourceCount;
        bool readsPixels;
        bool uploads;
    };
    const ForgedCase cases[] = {
        {"a sound cube", 2, 2, 6, 96, 6, true, true},
        {"one face's bytes for six faces", 2, 2, 6, 16, 6, false, false},
        {"a cube of one image", 2, 2, 1, 16, 6, true, false},
        {"faces that are not square", 2, 1, 6, 48, 6, true, false},
        {"a source count past the data", 2, 2, 6, 96, 0x7FFFFFFF, true, true},
        {"a negative source count", 2, 2, 6, 96, -3, true, true},
    };
    for (const ForgedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        StreamBytes bytes;
        StoredCubeHeader(bytes, c.width, c.height, c.imageCount);
        bytes.I32(c.storedBytes);
        for (int i = 0; i < c.storedBytes; ++i)
            bytes.U8(static_cast<std::uint8_t>(i));
        bytes.Align().U32(0).U32(0).I32(0);
        bytes.I32(c.sourceCount);
        if (c.sourceCount == 6)
            for (int i = 0; i < 6; ++i)
                bytes.I32(0).I64(0);
        Cubemap* read = Produce<Cubemap>();
        ASSERT_NE(read, nullptr);
        LogCapture log;
        ReadObjectStream(*read, bytes.Bytes());
        EXPECT_LE(read->GetSourceTextures().size(), 6u) << "no list is sized from a count the data cannot hold";
        const bool hasPixels = read->GetImageData() != nullptr && read->GetImageData()->GetData() != nullptr;
        EXPECT_EQ(hasPixels, c.readsPixels);
        const std::size_t before = m_Device->cubeUploads.size();
        read->AwakeFromLoad(0);
        EXPECT_EQ(m_Device->cubeUploads.size() - before, c.uploads ? 1u : 0u);
        if (c.uploads)
        {
            EXPECT_EQ(m_Device->cubeUploads.back().bytes.size(), 96u);
            EXPECT_EQ(m_Device->cubeUploads.back().bytes[95], 95);
        }
        else
        {
            EXPECT_FALSE(read->IsUploaded());
            EXPECT_FALSE(log.Entries().empty()) << "a refused cube says why";
        }
    }
}

} // namespace
