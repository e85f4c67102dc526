#include "Runtime/Player/ScriptBindingPlayerServices.h"

#include "Runtime/Player/AdvertisingIdentifierState.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Player/PlayerQuit.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Player/RuntimePlatform.h"
#include "Runtime/ScriptBindings/ScriptBindingServices.h"
#include "Runtime/Utilities/GUID.h"

namespace
{
// Settings that were made but never read keep their defaults: a debug build.
bool IsDebugBuild()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build == nullptr || build->isDebugBuild;
}

void GetBuildTags(dynamic_array<core::string>& out)
{
    if (const BuildSettings* build = GetBuildSettingsPtr())
        out = build->buildTags;
}

void SetBuildTags(const dynamic_array<core::string>& tags)
{
    if (BuildSettings* build = GetBuildSettingsPtr())
        build->buildTags = tags;
}

core::string GetBuildGUIDText()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return GUIDToString(build != nullptr ? build->buildGUID : GUID());
}

int GetPlatform()
{
    return GetRuntimePlatform();
}

// A copy of one of the player settings' texts; empty without settings.
template <core::string PlayerSettings::*Field>
core::string SettingsText()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->*Field : core::string();
}

bool GetSubmitAnalytics()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetSubmitAnalytics();
}

bool RequestAdvertisingIdentifier(void* callback)
{
    AdvertisingIdentifierState* state = GetAdvertisingIdentifierState();
    return state != nullptr && state->RequestWithManagedCallback(static_cast<ScriptingObjectPtr>(callback));
}

const ScriptBindingPlayerServices kServices = {
    &IsDebugBuild,
    &GetBuildTags,
    &SetBuildTags,
    &GetBuildGUIDText,
    &GetPlatform,
    &IsApplicationFocused,
    &GetRunInBackground,
    &SetRunInBackground,
    &GetDataFolder,
    &SettingsText<&PlayerSettings::bundleVersion>,
    &SettingsText<&PlayerSettings::productName>,
    &SettingsText<&PlayerSettings::companyName>,
    &SettingsText<&PlayerSettings::cloudProjectId>,
    &GetSubmitAnalytics,
    &RequestAdvertisingIdentifier,
    &RequestPlayerQuit,
    &CancelPlayerQuit,
};
} // namespace

void InstallScriptBindingPlayerServices()
{
    SetScriptBindingPlayerServices(&kServices);
}
