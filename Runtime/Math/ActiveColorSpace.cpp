#include "Runtime/Math/ActiveColorSpace.h"

#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"

int GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetDesiredColorSpace() : -1;
}
