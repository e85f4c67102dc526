#include "Runtime/UI/UIModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterUIInternalCalls()
{
    // Binding the natives of Canvas, CanvasRenderer, CanvasGroup and RectTransformUtility needs the
    // scripting host, which is not part of the runtime yet.
}

} // namespace

void RegisterUIModule()
{
    RegisterModuleCallbacks(&RegisterUIInternalCalls, &NoModuleCallback, &NoModuleCallback);
}
