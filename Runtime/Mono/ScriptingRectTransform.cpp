#include "Runtime/Mono/ScriptingRectTransform.h"

#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"

void InvokeManagedReapplyDrivenProperties(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr || mono_object_get_class == nullptr || mono_class_get_image == nullptr ||
        mono_class_from_name == nullptr || mono_class_get_method_from_name == nullptr ||
        mono_runtime_invoke == nullptr)
        return;
    // The wrapper's own class lives in the engine's managed assembly, which also holds the method.
    MonoImage* image = mono_class_get_image(mono_object_get_class(wrapper));
    MonoClass* klass =
        image != nullptr ? mono_class_from_name(image, "MoxelEngine", "RectTransform") : nullptr;
    MonoMethod* method =
        klass != nullptr ? mono_class_get_method_from_name(klass, "SendReapplyDrivenProperties", 1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(
            "RectTransform.SendReapplyDrivenProperties was not found in the engine's managed assembly.");
        return;
    }
    void* arguments[1] = {wrapper};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
        ErrorString("RectTransform.SendReapplyDrivenProperties raised an exception.");
}

void InstallRectTransformScripting()
{
    SetRectTransformReapplyDrivenPropertiesHandler(&InvokeManagedReapplyDrivenProperties);
}

void UninstallRectTransformScripting()
{
    SetRectTransformReapplyDrivenPropertiesHandler(nullptr);
}
