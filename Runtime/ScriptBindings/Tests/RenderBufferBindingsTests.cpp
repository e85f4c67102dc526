// Graphics.SetRenderTarget with render buffers from C# on Mono over the null device: a texture's
// colour and depth buffers are bound; an empty colour array, a missing depth buffer and action
// arrays shorter than the colours raise ArgumentException and leave the targets alone.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/ScriptBindings/Tests/TextureBindingsTest.h"

namespace
{
class RenderBufferBindings : public TextureBindingsTest
{
protected:
    void SetUp() override
    {
        TextureBindingsTest::SetUp();
        ASSERT_TRUE(RegisterRenderTextureFactory());
        // Device creation makes the map of surface owners; the fixture's null device comes without.
        m_OwnsOwnerMap = GetRenderSurfaceOwnerMap() == nullptr;
        if (m_OwnsOwnerMap)
            CreateRenderSurfaceOwnerMap();
        m_Texture = static_cast<RenderTexture*>(
            ProduceObject(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Texture, nullptr);
        m_Texture->Reset();
        m_Texture->SetWidth(8);
        m_Texture->SetHeight(8);
        m_Texture->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        if (m_Texture != nullptr)
            DeleteObject(m_Texture);
        if (m_OwnsOwnerMap)
            DestroyRenderSurfaceOwnerMap();
        TextureBindingsTest::TearDown();
    }

    std::string Call(const char* method)
    {
        return CallTestsMethod("RenderBufferProbe", method, {ScriptingWrapperForObject(m_Texture)});
    }

    RenderTexture* m_Texture = nullptr;
    bool m_OwnsOwnerMap = false;
};

TEST_F(RenderBufferBindings, BuffersThatCannotBeBoundTogetherRaise)
{
    EXPECT_EQ(
        Call("Refusals"),
        "System.ArgumentException|Graphics.SetRenderTarget called with empty (or null) color RenderBuffer "
        "array.|;System.ArgumentException|Graphics.SetRenderTarget called with bad depth RenderBuffer.|;"
        "System.ArgumentException|colorLoadActions has 0 entries for 1 color buffers|");
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

TEST_F(RenderBufferBindings, ATexturesBuffersAreBound)
{
    EXPECT_EQ(Call("Binds"), "returned");
    EXPECT_EQ(RenderTexture::GetActive(0), m_Texture);
}
} // namespace
