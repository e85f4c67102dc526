#include "Platform/Linux/Services/Clipboard.h"

#include <SDL.h>

core::string GetSystemClipboardText()
{
    char* text = SDL_GetClipboardText();
    core::string result(text != nullptr ? text : "", kMemString);
    SDL_free(text);
    return result;
}

void SetSystemClipboardText(const core::string& text)
{
    SDL_SetClipboardText(text.c_str());
}
