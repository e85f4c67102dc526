#pragma once
// The messages of the UI canvas: a canvas group's settings changed, and the canvas hierarchy
// above an object changed.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnCanvasGroupChanged;
extern MessageIdentifier kOnCanvasHierarchyChanged;
