#pragma once
// The internal calls behind the script class MoxelEngine.SystemInfo and
// MoxelEngine.Application.systemLanguage: each answers one query of the platform's system
// information unchanged, texts as new managed strings.

// Registers the internal calls; one of the static binding registrars.
void RegisterSystemInfoBindings();
