#pragma once
// The class hooks of RenderSettings, attached to its core class record at start-up (before the
// classes are registered): initialisation makes the custom render texture manager, clean-up
// destroys it.

void InitializeRenderSettingsClass();
void CleanupRenderSettingsClass();
// Attaches both hooks to the record of ClassID 104; false, with an error, when it cannot.
bool AttachRenderSettingsClassHooks();
