#include "Runtime/Mono/Serialization/GUIStyleScriptFields.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/IMGUIModuleInterface.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingInvocation.h"

void CallInternalOnAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    IMGUIModuleInterface* gui = GetIMGUIModuleInterface();
    ScriptingClassPtr styleClass = gui != nullptr ? gui->GetGUIStyleClass() : nullptr;
    if (styleClass == nullptr)
        return;
    const ScriptingMethodHandle method =
        FindScriptingMethodWithFlags(styleClass, "InternalOnAfterDeserialize", kScriptingMethodInstanceOnly);
    if (method.IsNull())
        return;
    ScriptingInvocation invocation;
    invocation.InitWithObject(style, method);
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}
