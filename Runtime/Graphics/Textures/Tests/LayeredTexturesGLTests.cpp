// 2-D arrays and volumes uploaded to the OpenGL device on llvmpipe: every element, layer and mip
// level that GL gives back (glGetTexImage) equals the texture's CPU copy after script-style
// pixel writes and a mip rebuild.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Texture3D.h"
#include "Runtime/Graphics/Textures/TexturePixelBlock.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class LayeredTexturesGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        SetGfxDevice(m_Device);
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(RegisterTexture2DArrayFactory());
        ASSERT_TRUE(RegisterTexture3DFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        m_GetTexImage = reinterpret_cast<PFNGLGETTEXIMAGEPROC>(SDL_GL_GetProcAddress("glGetTexImage"));
        m_BindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(SDL_GL_GetProcAddress("glBindTexture"));
    }

    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        m_Made.clear();
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(187, nullptr, 0);
        AttachCoreClassFactory(117, nullptr, 0);
        SetGfxDevice(nullptr);
        GLDeviceTest::TearDown();
    }

    template <class T>
    T* Produce()
    {
        auto* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (object != nullptr)
        {
            object->Reset();
            m_Made.push_back(object);
        }
        return object;
    }

    // Level mip of the whole texture (all elements or layers) as GL holds it, RGBA8 bytes.
    std::vector<std::uint8_t> ReadLevel(TextureID texture, int mip, std::size_t size)
    {
        const auto* info = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
        if (info == nullptr)
            return {};
        std::vector<std::uint8_t> bytes(size, 0xCD);
        m_BindTexture(info->target, info->name);
        m_GetTexImage(info->target, mip, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        m_BindTexture(info->target, 0);
        m_Device->InvalidateState();
        return bytes;
    }

    std::vector<Object*> m_Made;
    PFNGLGETTEXIMAGEPROC m_GetTexImage = nullptr;
    PFNGLBINDTEXTUREPROC m_BindTexture = nullptr;
};

std::vector<ColorRGBA32> Pattern(int count, int seed)
{
    std::vector<ColorRGBA32> colors(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        colors[static_cast<std::size_t>(i)] =
            ColorRGBA32(static_cast<std::uint8_t>(i * 7 + seed), static_cast<std::uint8_t>(i * 13 + 3 * seed),
                        static_cast<std::uint8_t>(255 - i - seed), static_cast<std::uint8_t>(i * 29 + 1));
    return colors;
}

TEST_F(LayeredTexturesGLTest, ArrayElementsAndMipsReadBackEqualTheirCPUCopy)
{
    // The GL capability detection reads the array layer limit but leaves the array flag unset.
    GraphicsCaps& caps = *GetGraphicsCaps();
    ASSERT_GT(caps.arraySliceLimit, 3) << "llvmpipe offers 2-D arrays";
    caps.has2DArrayTextures = true;
    Texture2DArray* array = Produce<Texture2DArray>();
    LogCapture log;
    ASSERT_TRUE(array->AllocateStorage(8, 4, 3, kTexFormatRGBA32, true))
        << (log.Entries().empty() ? "" : log.Entries()[0].message);
    for (int element = 0; element < 3; ++element)
    {
        const std::vector<ColorRGBA32> colors = Pattern(32, element * 40);
        array->SetPixels32(32, colors.data(), element, 0);
    }
    array->Apply(true);
    ASSERT_TRUE(array->IsUploaded());

    for (int mip = 0; mip < array->CountMipmaps(); ++mip)
    {
        SCOPED_TRACE(mip);
        const int w = MipLevelSize(8, mip);
        const int h = MipLevelSize(4, mip);
        const std::size_t levelBytes = static_cast<std::size_t>(w) * h * 4;
        const std::vector<std::uint8_t> gl = ReadLevel(array->GetTextureID(), mip, levelBytes * 3);
        ASSERT_EQ(gl.size(), levelBytes * 3);
        for (int element = 0; element < 3; ++element)
        {
            std::vector<ColorRGBA32> cpu(static_cast<std::size_t>(w) * h);
            ASSERT_TRUE(array->GetPixels32(w * h, cpu.data(), element, mip));
            const std::uint8_t* cpuBytes = reinterpret_cast<const std::uint8_t*>(cpu.data());
            EXPECT_EQ(std::vector<std::uint8_t>(gl.begin() + static_cast<std::ptrdiff_t>(element * levelBytes),
                                                gl.begin() + static_cast<std::ptrdiff_t>((element + 1) * levelBytes)),
                      std::vector<std::uint8_t>(cpuBytes, cpuBytes + levelBytes))
                << "element " << element;
        }
    }
}

TEST_F(LayeredTexturesGLTest, VolumeLayersAndMipsReadBackEqualTheirCPUCopy)
{
    ASSERT_TRUE(GetGraphicsCaps()->has3DTextures);
    Texture3D* volume = Produce<Texture3D>();
    ASSERT_TRUE(volume->AllocateStorage(4, 4, 8, kTexFormatRGBA32, true));
    const std::vector<ColorRGBA32> colors = Pattern(128, 5);
    volume->SetPixels32(128, colors.data(), 0);
    volume->Apply(true);
    ASSERT_TRUE(volume->IsUploaded());
    for (int mip = 0; mip < volume->CountMipmaps(); ++mip)
    {
        SCOPED_TRACE(mip);
        const int count = MipLevelSize(4, mip) * MipLevelSize(4, mip) * MipLevelSize(8, mip);
        std::vector<ColorRGBA32> cpu(static_cast<std::size_t>(count));
        ASSERT_TRUE(volume->GetPixels32(count, cpu.data(), mip));
        const std::uint8_t* cpuBytes = reinterpret_cast<const std::uint8_t*>(cpu.data());
        EXPECT_EQ(ReadLevel(volume->GetTextureID(), mip, static_cast<std::size_t>(count) * 4),
                  std::vector<std::uint8_t>(cpuBytes, cpuBytes + static_cast<std::size_t>(count) * 4));
    }
}
} // namespace
