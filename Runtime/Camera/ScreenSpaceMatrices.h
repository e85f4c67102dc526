#pragma once
// Projections in screen pixels for drawing over a display, and the rounding of float rectangles to
// whole pixels that viewports take. Main thread, on the calling thread's graphics device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

// Each edge rounded to the nearest pixel (halves up): the width and height are those of the rounded
// edges, not the rounded sizes.
RectInt RoundToRectInt(const Rectf& rect);

// The display's rectangle in window pixels from the bottom-left corner: the main screen's size
// (every display this player draws renders at it); empty without a screen manager.
Rectf GetDisplayPixelRect(int display);

// On the current device: the viewport becomes the display's rectangle (from the screen manager:
// every display this player draws renders at the main screen's size) rounded to whole pixels, the
// projection an orthographic one over that rectangle (near -1, far 100, y upwards) and the view
// the identity (which makes the world matrix the identity too), so that drawing uses window pixels
// from the bottom-left corner. Nothing without a device.
void LoadDisplayPixelMatrix(int display);
