#pragma once
// Access to the player settings manager (manager slot 0) for code that runs before or without it:
// callers test for null and take their documented path for missing settings.

class PlayerSettings;

// The player settings manager, or null while it does not exist.
PlayerSettings* GetPlayerSettingsPtr();
