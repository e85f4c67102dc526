#pragma once
// The messages of the sprite renderer: a new physics outline for the 2-D colliders of its game
// object, and a change of its tiling properties (the argument points to a SpriteTilingProperty
// record the renderer fills; SpriteTilingPropertyTag marks that argument kind and is never
// registered as a type).
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

struct TypeInfo;

// Type record marking a SpriteTilingProperty argument; it stays unregistered.
extern TypeInfo SpriteTilingPropertyTag;

extern MessageIdentifier kOnSetPolygon2D;
extern MessageIdentifier kOnSpriteTilingPropertyChange;
