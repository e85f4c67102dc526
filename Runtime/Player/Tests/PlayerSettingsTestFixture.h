#pragma once
// A fixture for tests of the player settings: an object model with PlayerSettings registered and
// numbered, the manager context's types and the renamed fields and converters the stored form reads
// through; Make produces settings that the tear-down deletes.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/TransferConverters.h"

constexpr ClassID kPlayerSettingsClassID = 129;

class PlayerSettingsTestFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeRenamedFieldMap();
        InitializeTypeConverterTable();
        RegisterTypeConverters();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(PlayerSettings::RegisterFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
        PlayerSettings::InitializeClass();
    }

    void TearDown() override
    {
        for (PlayerSettings* settings : m_Made)
            DeleteObject(settings);
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(kPlayerSettingsClassID, nullptr, 0);
        AttachCoreClassHooks(kPlayerSettingsClassID, nullptr, nullptr, nullptr);
        ClearTypeConverters();
        CleanupTypeConverterTable();
        CleanupRenamedFieldMap();
    }

    PlayerSettings* Make()
    {
        auto* settings = static_cast<PlayerSettings*>(
            ProduceObject(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateObjectDefault));
        if (settings != nullptr)
            m_Made.push_back(settings);
        return settings;
    }

    std::vector<PlayerSettings*> m_Made;
};
