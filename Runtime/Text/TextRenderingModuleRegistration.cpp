#include "Runtime/Text/TextRenderingModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterTextRenderingInternalCalls()
{
    // Binding the natives of GUIText, TextMesh, Font and TextGenerator needs the scripting host, which
    // is not part of the runtime yet.
}

} // namespace

void RegisterTextRenderingModule()
{
    // Starting and stopping the font engine come with the font rasteriser; until then both callbacks
    // are empty.
    RegisterModuleCallbacks(&RegisterTextRenderingInternalCalls, &NoModuleCallback, &NoModuleCallback);
}
