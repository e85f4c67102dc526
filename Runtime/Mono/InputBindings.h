#pragma once
// The internal calls behind the script classes MoxelEngine.Input, Gyroscope, Compass and
// LocationService. Keys, mouse buttons, axes and the typed text read the input manager of manager
// slot 1; bad key codes, unknown key names and bad mouse buttons raise ArgumentException. The reset
// of the axes and the joystick names reach the window layer through the input library's platform
// hooks, and the extra joysticks through its registry. Touches,
// acceleration, the gyroscope, the compass and the location service have no source on a desktop
// and answer fixed values. Main thread, once the input manager exists.

// Registers the internal calls; one of the static binding registrars.
void RegisterInputBindings();
