// The graphics half of the engine start over the build's data folder: what it leaves ready for the
// first draw, and that a second start changes nothing.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Textures/BuiltinTextures.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Tests/Engine/StartedEngine.h"

namespace
{
class EngineGraphicsStartTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartEngine(MOXEL_PLAYER_DATA_FOLDER)); }
};

TEST_F(EngineGraphicsStartTest, TheStaticVertexFormatsAreResolvedAndTheErrorShaderIsLoaded)
{
    const VertexFormat* normals = GetNormalsOnlyVertexFormat();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetChannelMask(), 1u << kShaderChannelNormal);
    const Shader* errorShader = GetLoadedErrorShader();
    ASSERT_NE(errorShader, nullptr) << "loaded by the start, not on first use";
    EXPECT_EQ(errorShader->GetShaderName(), "Hidden/InternalErrorShader");
}

TEST_F(EngineGraphicsStartTest, TheGlobalPassContextStartsEmptyWithoutGraphicsJobs)
{
    const ShaderPassContext* context = GetGlobalShaderPassContext();
    ASSERT_NE(context, nullptr) << "made by the graphics start";
    EXPECT_EQ(context->keywords, ShaderKeywordSet{});
    EXPECT_EQ(context->properties.GetPropertyCount(), 0);
    EXPECT_EQ(context->properties.GetMemoryLabel(), kMemShader);
    EXPECT_EQ(context->stateFlag, 1);
    // This engine starts without the game's managers: no player settings ask for graphics jobs.
    ASSERT_EQ(GetPlayerSettingsPtr(), nullptr);
    EXPECT_EQ(context->graphicsJobs, 0);
}

TEST_F(EngineGraphicsStartTest, TheBuiltinTexturesAreMadeAndBoundToTheirProperties)
{
    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_STREQ(white->GetName(), "MoxelWhite");
    const BuiltinTextureSlot& slot = GetCurrentGfxDevice()->GetBuiltinParamValues().textures[0];
    EXPECT_EQ(slot.textureID, white->GetTextureID());
    EXPECT_EQ(slot.dimension, 2);
    EXPECT_NE(GetDefaultTextureIDForDimension(2), 0);
}

TEST_F(EngineGraphicsStartTest, ASecondGraphicsStartKeepsTheDeviceAndTheFormats)
{
    GfxDevice* device = GetCurrentGfxDevice();
    const VertexFormat* normals = GetNormalsOnlyVertexFormat();
    const Shader* errorShader = GetLoadedErrorShader();
    const ShaderPassContext* context = GetGlobalShaderPassContext();
    const Texture2D* white = GetWhiteTexture();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(InitializeEngineGraphics(true));
    EXPECT_EQ(GetCurrentGfxDevice(), device);
    EXPECT_EQ(GetGlobalShaderPassContext(), context);
    EXPECT_EQ(GetNormalsOnlyVertexFormat(), normals);
    EXPECT_EQ(GetLoadedErrorShader(), errorShader);
    EXPECT_EQ(GetWhiteTexture(), white);
}
} // namespace
