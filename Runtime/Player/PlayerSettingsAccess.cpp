#include "Runtime/Player/PlayerSettingsAccess.h"

PlayerSettings* GetPlayerSettingsPtr()
{
    // No settings manager is created in this runtime yet.
    return nullptr;
}
