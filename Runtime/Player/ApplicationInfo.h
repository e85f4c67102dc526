#pragma once
// ApplicationInfo: what the installed application says of itself (Application.identifier,
// installerName, version, installMode, sandboxType). The Linux player has no installer or store
// behind it: every answer is fixed but the version, which the player settings carry. One record,
// made by the runtime's initialisation and destroyed by its clean-up; main thread.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class ApplicationInfo
{
public:
    // Empty.
    core::string GetIdentifier() const;
    // Empty.
    core::string GetInstallerName() const;
    // A copy of the player settings' bundle version (empty while there are no player settings).
    core::string GetVersion() const;
    // 0: none of the install kinds 1 to 5 (store, developer release, ad hoc, enterprise, editor).
    std::int32_t GetInstallMode() const;
    // 0: not sandboxed.
    std::int32_t GetSandboxType() const;
};

// The record, or null outside the runtime's life.
ApplicationInfo* GetApplicationInfo();
