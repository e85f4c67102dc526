#pragma once
// Textures on the OpenGL device on llvmpipe: the object model with the texture classes, the GL
// device as the main device, textures made through the type registry (destroyed at tear-down) and
// the read-back of what GL holds (glGetTexImage).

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
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Texture3D.h"

class TextureGLTest : public GLDeviceTest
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
        ASSERT_TRUE(RegisterTexture2DFactory());
        ASSERT_TRUE(RegisterTexture2DArrayFactory());
        ASSERT_TRUE(RegisterTexture3DFactory());
        ASSERT_TRUE(RegisterCubemapFactory());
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
        for (const ClassID id : {28, 187, 117, 89})
            AttachCoreClassFactory(id, nullptr, 0);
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

    // Level mip of the whole texture (all elements or layers; of a cube, the face whose target is
    // given) as GL holds it, RGBA8 bytes.
    std::vector<std::uint8_t> ReadLevel(TextureID texture, int mip, std::size_t size, GLenum faceTarget = 0)
    {
        const auto* info = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
        if (info == nullptr)
            return {};
        std::vector<std::uint8_t> bytes(size, 0xCD);
        m_BindTexture(info->target, info->name);
        m_GetTexImage(faceTarget != 0 ? faceTarget : info->target, mip, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        m_BindTexture(info->target, 0);
        m_Device->InvalidateState();
        return bytes;
    }

    std::vector<Object*> m_Made;
    PFNGLGETTEXIMAGEPROC m_GetTexImage = nullptr;
    PFNGLBINDTEXTUREPROC m_BindTexture = nullptr;
};

