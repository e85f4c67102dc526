#pragma once
// How the threaded device reads a property store: the store's class lives in the materials layer
// above the device, which installs the function that hands out a store's sheet view. Display-list
// recording and playback use it to find the values of patched parameters; without it, and for a
// null store, the view is empty.

#include "Runtime/GfxDevice/ShaderPropertySheetView.h"

class ShaderPropertyStore;

using PropertySheetViewSource = ShaderPropertySheetView (*)(const ShaderPropertyStore& properties);
void SetPropertySheetViewSource(PropertySheetViewSource source);
bool HasPropertySheetViewSource();
ShaderPropertySheetView GetPropertySheetView(const ShaderPropertyStore* properties);
