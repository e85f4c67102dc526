#pragma once
// Rebinding the input manager's axes from the start-up configuration dialog. The dialog addresses
// bindings by an entry index counted over the axes in order, mouse-movement axes skipped: every
// other axis gives an entry for its positive side, then one for its negative side when it has a
// negative button. A captured binding goes into the axis at once and into the player prefs
// ("__Input Key Pos" + axis name and its Neg, Alt Pos and Alt Neg forms for keys; "__Input
// Joystick Number " and "__Input Joystick Axis " + axis name for joystick axes), from which
// LoadInputConfigurationFromPrefs applies them at the next start that shows the dialog.
// Main thread, before the graphics device exists.

#include <cstddef>

class InputAxis;

// The axis of configuration entry index and whether the entry is its negative side; null past the
// last entry or without an input manager.
InputAxis* FindConfigurableAxis(int index, bool& negative);

// Applies the stored bindings to every axis; names that are empty or no key's, and joystick values
// that are not numbers, leave the axis as loaded.
void LoadInputConfigurationFromPrefs();

// The entry's descriptive name and its primary and secondary binding names, each cut to fit
// capacity bytes with its terminating NUL; all three empty for an index past the last entry.
void GetInputInfo(int index, char* name, char* primary, char* secondary, std::size_t capacity);

// Opens a small window asking for a key, mouse button or controller button (for a joystick axis:
// a controller axis or D-pad move), waits for it and stores it as the entry's binding (the
// alternative binding when alternative). False, nothing stored, when the window is closed, when a
// joystick capture is cancelled with Escape, when no window can be opened, or for an index past the
// last entry.
bool CaptureInput(int index, bool alternative);
