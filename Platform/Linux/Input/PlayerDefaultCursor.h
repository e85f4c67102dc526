#pragma once
// The default cursor of the player settings: their cursor texture with its hotspot as a hardware
// cursor, or SDL's own cursor when they name no texture (or none that is a loadable texture) and
// when there are no settings. The player applies it once its graphics are up; a script's cursor
// with a null texture returns to it.

class PlayerSettings;

void ApplyDefaultCursorOfPlayerSettings(const PlayerSettings* settings);
