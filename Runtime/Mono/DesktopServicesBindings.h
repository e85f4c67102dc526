#pragma once
// The internal calls through which scripts reach the desktop: MoxelEngine.Application.OpenURL
// (the desktop's opener, refusing URLs that begin with '-'), MoxelEngine.Debug.OpenConsoleFile
// (the log file in the desktop's viewer) and MoxelEngine.GUIUtility.systemCopyBuffer (the system
// clipboard's text, both ways).

// Registers the internal calls; one of the static binding registrars.
void RegisterDesktopServicesBindings();
