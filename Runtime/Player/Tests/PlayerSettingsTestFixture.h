#pragma once
// A fixture for tests that need the player settings class: PlayerManagerTestFixture with the
// settings' factory, hooks and old field names.

#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerManagerTestFixture.h"

constexpr ClassID kPlayerSettingsClassID = 129;

class PlayerSettingsTestFixture : public PlayerManagerTestFixture
{
protected:
    bool AttachManagerFactories() override { return PlayerSettings::RegisterFactory(); }
    void DetachManagerFactories() override
    {
        AttachCoreClassFactory(kPlayerSettingsClassID, nullptr, 0);
        AttachCoreClassHooks(kPlayerSettingsClassID, nullptr, nullptr, nullptr);
    }
    void InitializeManagerClasses() override { PlayerSettings::InitializeClass(); }
    PlayerSettings* Make() { return MakeManager<PlayerSettings>(); }
};
