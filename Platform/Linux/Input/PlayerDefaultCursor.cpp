#include "Platform/Linux/Input/PlayerDefaultCursor.h"

#include "Platform/Linux/Input/CustomCursors.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Player/PlayerSettings.h"

void ApplyDefaultCursorOfPlayerSettings(const PlayerSettings* settings)
{
    if (settings == nullptr)
    {
        SetDefaultCursor(nullptr, Vector2f(0.0f, 0.0f));
        return;
    }
    Texture2D* texture = static_cast<Texture2D*>(
        InstanceIDToObjectOfType(settings->defaultCursor.GetInstanceID(), TypeOf<Texture2D>()));
    SetDefaultCursor(texture, settings->cursorHotspot);
}
