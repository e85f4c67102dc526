#pragma once
// Colour text as written in markup: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits in
// either case) or one of a fixed set of colour names compared without regard to ASCII case.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"

// True when text is a colour. out is always written: opaque white unless the text parsed.
bool ParseHtmlColor(const core::string& text, ColorRGBA32* out);
