#pragma once
// The message a terrain sends when its data changed; the argument is the change flags, which
// scripts receive as TerrainChangedFlags.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnTerrainChanged;
