#pragma once
// A fixture for tests of the player's global managers: an object model with the managers under
// test registered and numbered (their factories attached by the test class first), the manager
// context's types, and the renamed fields and converters their stored forms read through. Make
// produces managers that the tear-down deletes.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/TransferConverters.h"

class PlayerManagerTestFixture : public testing::Test
{
protected:
    // Attaches the factories of the managers under test, before the classes are registered.
    virtual bool AttachManagerFactories() = 0;
    // Detaches them again, after the object model is gone.
    virtual void DetachManagerFactories() = 0;
    // Runs once the classes are registered and the manager slots typed.
    virtual void InitializeManagerClasses() {}

    void SetUp() override
    {
        InitializeRenamedFieldMap();
        InitializeTypeConverterTable();
        RegisterTypeConverters();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(AttachManagerFactories());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
        InitializeManagerClasses();
    }

    void TearDown() override
    {
        for (Object* manager : m_Made)
            DeleteObject(manager);
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
        DetachManagerFactories();
        ClearTypeConverters();
        CleanupTypeConverterTable();
        CleanupRenamedFieldMap();
    }

    template <class T>
    T* MakeManager()
    {
        auto* manager = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemManager, kCreateObjectDefault));
        if (manager != nullptr)
            m_Made.push_back(manager);
        return manager;
    }

    std::vector<Object*> m_Made;
};
