#pragma once
// Test helper for the webcam: the object model with the video texture classes, a recording device
// that keeps every upload, the fake cameras, and webcam textures made through the type registry
// (destroyed at tear-down).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/Linux/Webcam/Tests/FakeV4L2Camera.h"
#include "Platform/Linux/Webcam/WebCamDevices.h"
#include "Platform/Linux/Webcam/WebCamTexture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Textures/Tests/RecordingGfxDevice.h"

class WebCamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = std::make_unique<RecordingGfxDevice>();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        RegisterAllClasses();
        BaseVideoTexture::RegisterClass();
        WebCamTexture::RegisterClass();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }

    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        m_Made.clear();
        ReleaseWebCamDevices();
        EXPECT_EQ(BaseVideoTexture::GetVideoTextureCount(), 0u);
        EXPECT_EQ(m_Camera.openDescriptors, 0) << "a camera was left open";
        DestroyEventManager();
        ObjectModuleCleanup();
        m_Device.reset();
    }

    WebCamTexture* MakeTexture(const char* deviceName, int width = 0, int height = 0, float fps = 0.0f)
    {
        auto* texture = static_cast<WebCamTexture*>(
            ProduceObject(TypeOf<WebCamTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        texture->deviceName = deviceName;
        texture->requestedWidth = width;
        texture->requestedHeight = height;
        texture->requestedFPS = fps;
        m_Made.push_back(texture);
        return texture;
    }

    FakeV4L2Camera m_Camera;
    std::unique_ptr<RecordingGfxDevice> m_Device;
    std::vector<Object*> m_Made;
};
