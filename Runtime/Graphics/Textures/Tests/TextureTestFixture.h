#pragma once
// Test helper for textures: the object model with the engine's classes and the Texture2D body, a
// recording device with full non-power-of-two support and every format (tests change its
// capabilities), textures made through the type registry (destroyed at tear-down) and filled
// from given pixel bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Graphics/Textures/Tests/RecordingGfxDevice.h"
#include "Runtime/Logging/LogMessageOnce.h"

class TextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = std::make_unique<RecordingGfxDevice>();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(RegisterTexture2DFactory());
        RegisterMoreFactories();
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        ClearLogMessageOnceCache();
    }

    void TearDown() override
    {
        DestroyMadeObjects();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(28, nullptr, 0);
        UnregisterMoreFactories();
        m_Device.reset();
    }

    // Fixtures built on this one attach further class bodies here.
    virtual void RegisterMoreFactories() {}
    virtual void UnregisterMoreFactories() {}
    virtual void DestroyMadeObjects()
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        m_Made.clear();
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

    // A texture of the given size and format whose level 0 holds bytes (row 0 first).
    Texture2D* MakeTexture(int width, int height, TextureFormat format,
                           const std::vector<std::uint8_t>& bytes, std::int32_t flags = 0)
    {
        Texture2D* texture = Produce<Texture2D>();
        if (texture == nullptr || !texture->InitTexture(width, height, format, flags))
            return nullptr;
        SharedTextureData* data = texture->GetWritableImageData();
        if (data == nullptr || bytes.size() > data->GetDataSize())
            return nullptr;
        if (!bytes.empty())
            std::memcpy(data->GetData(), bytes.data(), bytes.size());
        return texture;
    }

    std::vector<Object*> m_Made;
    std::unique_ptr<RecordingGfxDevice> m_Device;
};
