// SparseTexture on a recording device that answers a tile size: creation checks in their order and
// the mip counts they give, tiles on level 0's grid at every level and sized to each level, colour
// tiles converted to the texture's format, raw tiles, releases with null data, a device without
// sparse textures, the stored form (read without a device texture) and the unload that leaves
// the texture uncreated.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Textures/SparseTexture.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class SparseTextureTest : public TextureTest
{
protected:
    void RegisterMoreFactories() override
    {
        ASSERT_TRUE(RegisterSparseTextureFactory());
        GetGraphicsCaps()->sparseTexturesAvailable = 1;
    }
    void UnregisterMoreFactories() override { AttachCoreClassFactory(171, nullptr, 0); }

    SparseTexture* Make(int width, int height, TextureFormat format, int mips)
    {
        SparseTexture* texture = Produce<SparseTexture>();
        if (texture == nullptr || !texture->Create(width, height, format, mips, 0))
            return nullptr;
        return texture;
    }
};

TEST_F(SparseTextureTest, CreationRefusesInCheckOrderAndLeavesTheTextureAsItWas)
{
    SparseTexture* texture = Produce<SparseTexture>();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTileWidth(), 1);
    EXPECT_FALSE(texture->IsCreated());
    GraphicsCaps& caps = *GetGraphicsCaps();
    const struct
    {
        int width, height;
        TextureFormat format;
        bool sparse;
        bool sampled;
        const char* message;
    } cases[] = {
        {64, 64, static_cast<TextureFormat>(37), true, true, "Invalid texture format for SparseTexture"},
        {64, 64, kTexFormatRGBA32, false, true, "Sparse textures are not supported"},
        {16385, 16, kTexFormatRGBA32, true, true, "SparseTexture has out of range width / height"},
        {16, 0, kTexFormatRGBA32, true, true, "SparseTexture has out of range width / height"},
        {64, 64, kTexFormatDXT5, true, false, "SparseTexture format is not supported on this platform"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        caps.sparseTexturesAvailable = c.sparse ? 1 : 0;
        caps.sampledFormatTable[kTexFormatDXT5] = c.sampled;
        LogCapture log;
        EXPECT_FALSE(texture->Create(c.width, c.height, c.format, -1, 0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(texture->GetDataWidth(), 0);
    }
    caps.sparseTexturesAvailable = 1;
    caps.sampledFormatTable[kTexFormatDXT5] = true;
    EXPECT_TRUE(m_Device->sparseCreations.empty());
    EXPECT_TRUE(texture->Create(16384, 1, kTexFormatRGBA32, 1, 0)) << "16384 x 1 passes the size test";
}

TEST_F(SparseTextureTest, MipCountsAndTheDeviceTileSize)
{
    const struct
    {
        int requested, expected;
    } cases[] = {{0, 1}, {-1, 11}, {20, 11}, {4, 4}, {-7, 1}};
    m_Device->sparseTileSize = SparseTextureInfo{256, 64};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        SparseTexture* texture = Make(1024, 256, kTexFormatRGBA32, c.requested);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->CountMipmaps(), c.expected);
        EXPECT_EQ(m_Device->sparseCreations.back().mipCount, c.expected);
        EXPECT_EQ(m_Device->sparseCreations.back().texture, texture->GetTextureID());
        EXPECT_EQ(texture->GetTileWidth(), 256);
        EXPECT_EQ(texture->GetTileHeight(), 64);
        EXPECT_TRUE(texture->IsCreated());
        EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
        EXPECT_TRUE(m_Device->samplers.count(texture->GetTextureID())) << "the settings are applied";
    }
}

TEST_F(SparseTextureTest, TilesFollowLevelZerosGridOnEveryLevel)
{
    SparseTexture* texture = Make(1000, 1000, kTexFormatRGBA32, -1);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->CountMipmaps(), 10);
    for (int mip : {0, 3, 9})
    {
        SCOPED_TRACE(mip);
        LogCapture log;
        EXPECT_TRUE(texture->ValidateTile(7, 7, mip)) << "8 tiles of 128 across 1000 pixels";
        EXPECT_FALSE(texture->ValidateTile(8, 0, mip));
        EXPECT_FALSE(texture->ValidateTile(0, 8, mip));
        EXPECT_FALSE(texture->ValidateTile(-1, 0, mip));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid tile X index for sparse texture tile upload",
                                                            "Invalid tile Y index for sparse texture tile upload",
                                                            "Invalid tile X index for sparse texture tile upload"}));
    }
    LogCapture log;
    EXPECT_FALSE(texture->ValidateTile(0, 0, 10));
    EXPECT_FALSE(texture->ValidateTile(99, 99, -1));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>(2, "Invalid mip level for sparse texture tile upload")));

    // Level 9 is 1 x 1: its tile is one pixel.
    int width = 0, height = 0;
    texture->GetTileSize(9, width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    texture->GetTileSize(0, width, height);
    EXPECT_EQ(width, 128);
}

TEST_F(SparseTextureTest, ColourTilesAreSizedToTheirLevelAndConvertedToTheFormat)
{
    m_Device->sparseTileSize = SparseTextureInfo{256, 256};
    SparseTexture* texture = Make(1000, 1000, kTexFormatRGBA32, -1);
    ASSERT_NE(texture, nullptr);
    // Level 3 is 125 x 125: a tile of 125 x 125 pixels, 62500 bytes.
    std::vector<ColorRGBA32> colors(125 * 125, ColorRGBA32(1, 2, 3, 4));
    {
        LogCapture log;
        texture->UpdateTile(0, 0, 3, colors.data(), 15624);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Not enough data passed for sparse texture tile upload"});
        EXPECT_TRUE(m_Device->sparseTiles.empty());
    }
    texture->UpdateTile(3, 0, 3, colors.data(), static_cast<int>(colors.size()));
    ASSERT_EQ(m_Device->sparseTiles.size(), 1u);
    const RecordingGfxDevice::SparseTile& tile = m_Device->sparseTiles[0];
    EXPECT_EQ(tile.tileX, 3);
    EXPECT_EQ(tile.mip, 3);
    EXPECT_EQ(tile.size, 62500u);
    EXPECT_EQ(tile.rowPitch, 500);
    EXPECT_EQ(tile.bytes[0], 1);
    EXPECT_EQ(tile.bytes[3], 4);

    // ARGB32: the bytes are reordered on the way.
    SparseTexture* argb = Make(64, 64, kTexFormatARGB32, 1);
    ASSERT_NE(argb, nullptr);
    std::vector<ColorRGBA32> small(64 * 64, ColorRGBA32(10, 20, 30, 40));
    argb->UpdateTile(0, 0, 0, small.data(), static_cast<int>(small.size()));
    ASSERT_EQ(m_Device->sparseTiles.size(), 2u);
    const RecordingGfxDevice::SparseTile& converted = m_Device->sparseTiles[1];
    EXPECT_EQ(converted.size, 64u * 64u * 4u);
    EXPECT_EQ(converted.rowPitch, 256);
    EXPECT_EQ((std::vector<std::uint8_t>(converted.bytes.begin(), converted.bytes.begin() + 4)),
              (std::vector<std::uint8_t>{40, 10, 20, 30}));

    // Null colours release the tile without a size check.
    argb->UpdateTile(0, 0, 0, nullptr, 0);
    ASSERT_EQ(m_Device->sparseTiles.size(), 3u);
    EXPECT_TRUE(m_Device->sparseTiles[2].released);
    EXPECT_EQ(m_Device->sparseTiles[2].size, 0u);
}

TEST_F(SparseTextureTest, CompressedTexturesTakeRawTilesOnly)
{
    SparseTexture* texture = Make(256, 256, kTexFormatDXT1, 1);
    ASSERT_NE(texture, nullptr);
    std::vector<ColorRGBA32> colors(128 * 128);
    {
        LogCapture log;
        texture->UpdateTile(0, 0, 0, colors.data(), static_cast<int>(colors.size()));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Can't upload color data into a compressed sparse texture"});
    }
    // 32 x 32 blocks of 8 bytes.
    const std::vector<std::uint8_t> blocks(32 * 32 * 8, 0x5A);
    {
        LogCapture log;
        texture->UpdateTileRaw(1, 1, 0, blocks.data(), blocks.size() - 1);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Not enough data passed for sparse texture tile upload"});
    }
    texture->UpdateTileRaw(1, 1, 0, blocks.data(), blocks.size());
    ASSERT_EQ(m_Device->sparseTiles.size(), 1u);
    EXPECT_EQ(m_Device->sparseTiles[0].bytes, blocks);
    EXPECT_EQ(m_Device->sparseTiles[0].rowPitch, 8192 / 128);
    texture->UpdateTileRaw(1, 1, 0, nullptr, 0);
    ASSERT_EQ(m_Device->sparseTiles.size(), 2u);
    EXPECT_TRUE(m_Device->sparseTiles[1].released);
}

TEST_F(SparseTextureTest, WithoutSparseSupportTileCallsSayNothing)
{
    SparseTexture* texture = Make(256, 256, kTexFormatRGBA32, 1);
    ASSERT_NE(texture, nullptr);
    GetGraphicsCaps()->sparseTexturesAvailable = 0;
    LogCapture log;
    std::vector<ColorRGBA32> colors(128 * 128);
    texture->UpdateTile(0, 0, 0, colors.data(), static_cast<int>(colors.size()));
    texture->UpdateTileRaw(99, 0, 0, nullptr, 0);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(m_Device->sparseTiles.empty());
}

TEST_F(SparseTextureTest, TheStoredFormHoldsNoPixelsAndReadsUncreated)
{
    SparseTexture* texture = Make(300, 200, kTexFormatRGBA32, 3);
    ASSERT_NE(texture, nullptr);
    texture->SetName("sparse");
    texture->GetSettings().m_FilterMode = 2;
    const std::vector<std::uint8_t> bytes = WriteObjectStream(*texture);

    SparseTexture* read = Produce<SparseTexture>();
    const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, bytes);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_EQ(read->GetDataWidth(), 300);
    EXPECT_EQ(read->GetDataHeight(), 200);
    EXPECT_EQ(read->CountMipmaps(), 3);
    EXPECT_EQ(read->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(read->GetSettings().m_FilterMode, 2);
    EXPECT_FALSE(read->IsCreated());
    EXPECT_EQ(read->GetTileWidth(), 1) << "the tile size stays as it was";
    EXPECT_EQ(m_Device->sparseCreations.size(), 1u) << "reading creates no device texture";
    LogCapture log;
    read->UpdateTileRaw(0, 0, 0, nullptr, 0);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Uploading sparse texture tile before the texture is initialized!"});
}

TEST_F(SparseTextureTest, UnloadingDeletesTheDeviceTextureForGood)
{
    SparseTexture* texture = Make(256, 256, kTexFormatRGBA32, 1);
    ASSERT_NE(texture, nullptr);
    texture->UnloadFromGfxDevice(false);
    EXPECT_FALSE(texture->IsCreated());
    ASSERT_EQ(m_Device->deleted.size(), 1u);
    EXPECT_EQ(m_Device->deleted[0], texture->GetTextureID());
    texture->UploadToGfxDevice();
    EXPECT_FALSE(texture->IsCreated()) << "nothing uploads it again";
    ImageReference image;
    EXPECT_FALSE(texture->ExtractImage(image, 0, false, 0));
    LogCapture log;
    texture->UpdateTileRaw(0, 0, 0, nullptr, 0);
    EXPECT_EQ(log.Messages().size(), 1u);
}
} // namespace
