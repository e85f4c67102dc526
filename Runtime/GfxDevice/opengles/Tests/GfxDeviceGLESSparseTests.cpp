// Sparse textures. llvmpipe has no sparse textures, so the sparse parts of GL are stand-ins here:
// the page size query answers 128 x 128, the sparse-level query 2, the sparse flag is swallowed
// and page commitments are recorded. The storage and the tile uploads are llvmpipe's own, so the
// tiles read back from GL. Without the capability nothing is made.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr int kRGBA8 = 8;
constexpr int kPage = 128;
constexpr int kSparseLevels = 2;

struct Commitment
{
    GLint level, x, y;
    GLsizei width, height;
    GLboolean commit;
    bool operator==(const Commitment& other) const
    {
        return level == other.level && x == other.x && y == other.y && width == other.width &&
               height == other.height && commit == other.commit;
    }
};

struct FakeSparseGL
{
    static inline GLEntryPointTable original;
    static inline std::vector<Commitment> commitments;
    static inline int queries = 0;

    static void APIENTRY Commit(GLenum, GLint level, GLint x, GLint y, GLint, GLsizei w, GLsizei h, GLsizei,
                                GLboolean commit)
    {
        commitments.push_back(Commitment{level, x, y, w, h, commit});
    }
    static void APIENTRY InternalFormat(GLenum target, GLenum format, GLenum name, GLsizei count, GLint* out)
    {
        ++queries;
        if (name == GL_VIRTUAL_PAGE_SIZE_X_ARB || name == GL_VIRTUAL_PAGE_SIZE_Y_ARB)
            *out = kPage;
        else
            original.glGetInternalformativ(target, format, name, count, out);
    }
    static void APIENTRY TexParameterI(GLenum target, GLenum name, GLint value)
    {
        if (name != GL_TEXTURE_SPARSE_ARB)
            original.glTexParameteri(target, name, value);
    }
    static void APIENTRY GetTexParameter(GLenum target, GLenum name, GLint* out)
    {
        if (name == GL_NUM_SPARSE_LEVELS_ARB)
            *out = kSparseLevels;
        else
            original.glGetTexParameteriv(target, name, out);
    }
    static void Install(GLEntryPointTable& gl)
    {
        original = gl;
        commitments.clear();
        queries = 0;
        gl.glTexPageCommitment = &Commit;
        gl.glGetInternalformativ = &InternalFormat;
        gl.glTexParameteri = &TexParameterI;
        gl.glGetTexParameteriv = &GetTexParameter;
    }
};

class GfxDeviceGLESSparseTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedAvailable = GetGraphicsCaps()->sparseTexturesAvailable;
        GetGraphicsCaps()->sparseTexturesAvailable = 1;
        FakeSparseGL::Install(m_Device->GetApi().gl);
        m_GetTexImage = reinterpret_cast<PFNGLGETTEXIMAGEPROC>(SDL_GL_GetProcAddress("glGetTexImage"));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Device->GetApi().gl = FakeSparseGL::original;
        GetGraphicsCaps()->sparseTexturesAvailable = m_SavedAvailable;
        GLDeviceTest::TearDown();
    }

    std::vector<std::uint8_t> Level(TextureID texture, int mip, int width, int height)
    {
        const auto* record = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0xCD);
        m_Device->GetApi().BindTextureOnUnit(0, record->name, GL_TEXTURE_2D);
        m_GetTexImage(GL_TEXTURE_2D, mip, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    int m_SavedAvailable = 0;
    PFNGLGETTEXIMAGEPROC m_GetTexImage = nullptr;
};

std::vector<std::uint8_t> Tile(int width, int height, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return bytes;
}

TEST_F(GfxDeviceGLESSparseTest, TilesCommitOnSparseLevelsAndUploadWhereTheirPageLies)
{
    const TextureID texture = m_Device->CreateTextureID();
    const SparseTextureInfo tiles = m_Device->CreateSparseTexture(texture, 512, 256, kRGBA8, 10);
    EXPECT_EQ(tiles.tileWidth, kPage);
    EXPECT_EQ(tiles.tileHeight, kPage);
    // Levels 2 to 9 form the tail, committed whole at creation by one commitment of its first level.
    ASSERT_EQ(FakeSparseGL::commitments.size(), 1u);
    EXPECT_TRUE((FakeSparseGL::commitments[0] == Commitment{2, 0, 0, 128, 64, GL_TRUE}));

    // Tile (3, 1) of level 0 covers pixels from (384, 128).
    FakeSparseGL::commitments.clear();
    const std::vector<std::uint8_t> tile = Tile(kPage, kPage, 1);
    m_Device->UploadSparseTextureTile(texture, 3, 1, 0, tile.data(), tile.size(), 0);
    ASSERT_EQ(FakeSparseGL::commitments.size(), 1u);
    EXPECT_TRUE((FakeSparseGL::commitments[0] == Commitment{0, 384, 128, kPage, kPage, GL_TRUE}));
    const std::vector<std::uint8_t> level0 = Level(texture, 0, 512, 256);
    for (int y = 0; y < kPage; y += 37)
        for (int x = 0; x < kPage; x += 29)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(level0[((128 + y) * 512 + 384 + x) * 4 + c], tile[(y * kPage + x) * 4 + c])
                    << x << "," << y;

    // Level 3 (64 x 32) is in the tail: the tile is the level's size and nothing is committed.
    FakeSparseGL::commitments.clear();
    const std::vector<std::uint8_t> small = Tile(64, 32, 7);
    m_Device->UploadSparseTextureTile(texture, 0, 0, 3, small.data(), small.size(), 0);
    EXPECT_TRUE(FakeSparseGL::commitments.empty());
    EXPECT_EQ(Level(texture, 3, 64, 32), small);

    // Null data decommits a sparse level's page and uploads nothing; on a tail level it does nothing.
    m_Device->UploadSparseTextureTile(texture, 1, 0, 1, nullptr, 0, 0);
    m_Device->UploadSparseTextureTile(texture, 0, 0, 3, nullptr, 0, 0);
    ASSERT_EQ(FakeSparseGL::commitments.size(), 1u);
    EXPECT_TRUE((FakeSparseGL::commitments[0] == Commitment{1, 128, 0, kPage, kPage, GL_FALSE}));

    // Tiles outside the level and data shorter than a tile are refused.
    LogCapture log;
    m_Device->UploadSparseTextureTile(texture, 4, 0, 0, tile.data(), tile.size(), 0);
    m_Device->UploadSparseTextureTile(texture, 0, 0, 0, tile.data(), tile.size() - 1, 0);
    EXPECT_EQ(log.Entries().size(), 2u);
    m_Device->DeleteTexture(texture);
}

TEST_F(GfxDeviceGLESSparseTest, SizesOffThePageDeletionAndAMissingCapabilityLeaveNoSparseTexture)
{
    const TextureID texture = m_Device->CreateTextureID();
    ASSERT_EQ(m_Device->CreateSparseTexture(texture, 256, 256, kRGBA8, 1).tileWidth, kPage);
    {
        LogCapture log;
        const SparseTextureInfo tiles = m_Device->CreateSparseTexture(texture, 200, 256, kRGBA8, 1);
        EXPECT_EQ(tiles.tileWidth, 1);
        EXPECT_EQ(tiles.tileHeight, 1);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(
            log.Entries()[0].message,
            "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 128x128; "
            "trying to create texture of size 200x256");
    }
    FakeSparseGL::commitments.clear();
    const std::vector<std::uint8_t> tile = Tile(kPage, kPage, 3);
    m_Device->UploadSparseTextureTile(texture, 0, 0, 0, tile.data(), tile.size(), 0);
    EXPECT_TRUE(FakeSparseGL::commitments.empty()) << "the failed creation forgot the earlier sparse texture";

    const TextureID deleted = m_Device->CreateTextureID();
    ASSERT_EQ(m_Device->CreateSparseTexture(deleted, 256, 128, kRGBA8, 1).tileWidth, kPage);
    m_Device->DeleteTexture(deleted);
    m_Device->UploadSparseTextureTile(deleted, 0, 0, 0, tile.data(), tile.size(), 0);
    EXPECT_TRUE(FakeSparseGL::commitments.empty()) << "a deleted texture is no longer sparse";

    GetGraphicsCaps()->sparseTexturesAvailable = 0;
    FakeSparseGL::queries = 0;
    LogCapture log;
    const TextureID refused = m_Device->CreateTextureID();
    EXPECT_EQ(m_Device->CreateSparseTexture(refused, 256, 256, kRGBA8, 1).tileWidth, 1);
    EXPECT_EQ(FakeSparseGL::queries, 0);
    EXPECT_EQ(NativeTextureMap::Find(refused), nullptr) << "nothing is made without the capability";
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Sparse textures are not supported by this OpenGL device");
    m_Device->DeleteTexture(texture);
}
} // namespace
