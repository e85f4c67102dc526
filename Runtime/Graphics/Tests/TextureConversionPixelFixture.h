#pragma once
// Test fixture for texture conversion on the OpenGL device over llvmpipe: the image blit fixture
// with the cube and cube-array classes, render-to-cube, render-texture mips, cube arrays and
// texture copies allowed, the render-texture pool, one-colour source cubes, destinations of any
// format, the test's own blit and cube conversion shaders, and the levels GL holds read back.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Tests/ImageBlitPixelFixture.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"

namespace convtest
{
using guitest::BlitPass;

// Face f of the test cubes is one colour: (40 f + 10, 200 - 30 f, 60, 255).
inline std::uint8_t FaceRed(int face)
{
    return static_cast<std::uint8_t>(40 * face + 10);
}
inline std::uint8_t FaceGreen(int face)
{
    return static_cast<std::uint8_t>(200 - 30 * face);
}

class TextureConversionTest : public guitest::ImageBlitPixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterCubemapFactory());
        ASSERT_TRUE(RegisterCubemapArrayFactory());
        ImageBlitPixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        ImageBlitPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.hasRenderToCubemap = caps.hasRenderTextureMipMaps = caps.hasCubeArrayTextures = true;
        caps.copyTextureSupport = 31;
        CreateRenderBufferManager();
        m_GetTexImage = reinterpret_cast<PFNGLGETTEXIMAGEPROC>(SDL_GL_GetProcAddress("glGetTexImage"));
        m_BindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(SDL_GL_GetProcAddress("glBindTexture"));
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            DestroyRenderBufferManager();
            for (const TypeInfo* type : {TypeOf<Cubemap>(), TypeOf<CubemapArray>()})
            {
                dynamic_array<Object*> left(kMemTempAlloc);
                Object::FindObjectsOfType(type, left, true);
                for (Object* object : left)
                    DeleteObject(object);
            }
        }
        ImageBlitPixelTest::TearDown();
        for (const ClassID id : {89, 188})
            AttachCoreClassFactory(id, nullptr, 0);
    }

    void MakeBlitShaders()
    {
        ASSERT_NE(MakeGUIShader("Hidden/BlitCopy", {BlitPass("c = texture(_MainTex, uv);",
                                                             "uniform sampler2D _MainTex;\n")}),
                  nullptr);
        // Each face of the temporary gets the source's colour along that face's normal; the
        // shader's "_MainTex" is a cube texture property.
        SerializedProperty cubeTexture = shadertest::Property("_MainTex", kSerializedPropTexture);
        cubeTexture.m_DefTexture.m_TexDim = kTexDimCube;
        Shader* convert = MakeShader(
            "Hidden/ConvertTexture", {cubeTexture},
            {shadertest::SubShaderOf(
                0, {BlitPass("const vec3 normals[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), "
                             "vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1)); "
                             "c = textureLod(_MainTex, normals[int(_faceIndex + 0.5)], 0.0);",
                             "uniform samplerCube _MainTex;\nuniform float _faceIndex;\n")})});
        ASSERT_NE(convert, nullptr);
        Mapper().AddShader(*convert);
    }

    template <class T>
    T* Produce()
    {
        auto* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (object != nullptr)
            object->Reset();
        return object;
    }

    // A 4 x 4 RGBA32 cube whose faces are each one colour, uploaded.
    Cubemap* MakeSourceCube()
    {
        Cubemap* cube = Produce<Cubemap>();
        if (cube == nullptr || !cube->InitTexture(4, 4, kTexFormatRGBA32, 0))
            return nullptr;
        cube->SetColorSpaceNoApply(0);
        SharedTextureData* data = cube->GetWritableImageData();
        for (int face = 0; face < 6; ++face)
        {
            auto* texels = const_cast<std::uint8_t*>(data->GetLevelData(face, 0));
            for (int i = 0; i < 16; ++i)
            {
                texels[i * 4 + 0] = FaceRed(face);
                texels[i * 4 + 1] = FaceGreen(face);
                texels[i * 4 + 2] = 60;
                texels[i * 4 + 3] = 255;
            }
        }
        cube->Apply(false, false);
        return cube;
    }

    Texture2D* MakeDestination(int size, TextureFormat format, std::int32_t flags)
    {
        auto* texture = Produce<Texture2D>();
        if (texture == nullptr)
            return nullptr;
        m_Textures.Adopt(texture);
        if (!texture->InitTexture(size, size, format, flags))
            return nullptr;
        texture->SetColorSpaceNoApply(0);
        texture->Apply(false, false);
        return texture;
    }

    // Level mip of the texture (of a cube, the face target given) as GL holds it.
    template <typename T>
    std::vector<T> ReadLevel(const Texture& texture, int mip, std::size_t count, GLenum type, GLenum face = 0)
    {
        const auto* info = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture.GetTextureID()));
        if (info == nullptr)
            return {};
        std::vector<T> values(count, T(0));
        m_BindTexture(info->target, info->name);
        m_GetTexImage(face != 0 ? face : info->target, mip, GL_RGBA, type, values.data());
        m_BindTexture(info->target, 0);
        m_Device->InvalidateState();
        return values;
    }

    PFNGLGETTEXIMAGEPROC m_GetTexImage = nullptr;
    PFNGLBINDTEXTUREPROC m_BindTexture = nullptr;
};

} // namespace convtest
