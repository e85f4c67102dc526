#pragma once
// What the script API's internal calls need of the player, which sits above them: its build
// settings, player settings, application state and data folder. The player installs its answers
// at start-up (SetScriptBindingPlayerServices); without them, or for an entry left null, the calls
// answer as a player whose settings were never loaded: a debug build, platform 13, no build tags,
// the zero GUID, empty texts, false flags, and setters that change nothing. Main thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

struct ScriptBindingPlayerServices
{
    // The build settings' debug-build flag, read afresh on every call.
    bool (*isDebugBuild)();
    // The build settings' tags, read and replaced as a whole (in memory only).
    void (*getBuildTags)(dynamic_array<core::string>& out);
    void (*setBuildTags)(const dynamic_array<core::string>& tags);
    // The build's GUID as 32 lower-case hexadecimal digits.
    core::string (*getBuildGUIDText)();
    // The platform code (13 on this player).
    int (*getRuntimePlatform)();
    bool (*isApplicationFocused)();
    bool (*getRunInBackground)();
    void (*setRunInBackground)(bool run);
    core::string (*getDataFolder)();
    // The player settings' texts, copied.
    core::string (*getBundleVersion)();
    core::string (*getProductName)();
    core::string (*getCompanyName)();
    core::string (*getCloudProjectId)();
    bool (*getSubmitAnalytics)();
    // Whether the callback delegate was or will be called.
    bool (*requestAdvertisingIdentifier)(void* managedCallback);
    // The player's quit request and its cancellation; without them the calls raise and clear the
    // input manager's quit flags themselves.
    void (*requestQuit)();
    void (*cancelQuit)();
};

// Null uninstalls; the previous table is returned. The table must outlive its installation.
const ScriptBindingPlayerServices* SetScriptBindingPlayerServices(const ScriptBindingPlayerServices* services);
// The installed table, or one whose entries are all null.
const ScriptBindingPlayerServices& GetScriptBindingPlayerServices();

// The build's debug-build flag; true without build settings.
bool IsScriptDebugBuild();
