#pragma once
// The system clipboard's text, through SDL2 (GUIUtility.systemCopyBuffer). Without SDL's video
// part, or without text on the clipboard, the text is empty. Main thread.

#include "Runtime/Core/Containers/String.h"

core::string GetSystemClipboardText();
void SetSystemClipboardText(const core::string& text);
