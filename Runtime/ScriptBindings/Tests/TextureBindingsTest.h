#pragma once
// Test support: a fixture for bindings over Texture2D objects, on the scripting tests' runtime and
// a graphics device (the null device, made here unless one is already up). The textures it makes
// are deleted after each test, and a device it made is destroyed.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

class TextureBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(RegisterTexture2DFactory());
        if (!IsGfxDeviceCreated())
        {
            GfxDevice* device = CreateNullGfxDevice();
            ASSERT_NE(device, nullptr);
            SetGfxDevice(device);
            m_MadeDevice = true;
        }
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Made)
            DeleteObject(texture);
        if (m_MadeDevice)
            DestroyGfxDevice();
    }

    // A texture of that size and format with writable pixels; null when it could not be made.
    Texture2D* MakeTexture(int width, int height, TextureFormat format)
    {
        auto* texture = static_cast<Texture2D*>(
            ProduceObject(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        m_Made.push_back(texture);
        return texture->InitTexture(width, height, format) ? texture : nullptr;
    }

private:
    bool m_MadeDevice = false;
    std::vector<Texture2D*> m_Made;
};
