// The rendering callbacks of script behaviours: "OnRenderObject" from the render manager's list
// and "OnRenderImage" as an image filter of the camera on the behaviour's game object.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
bool MethodHasAttribute(ScriptingMethodHandle method, ScriptingClassPtr attribute)
{
    return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}

// Null stays null: the back buffer has no wrapper.
ScriptingObjectPtr WrapperOf(RenderTexture* texture)
{
    return texture != nullptr ? ScriptingWrapperForObject(texture) : nullptr;
}
} // namespace

void MonoBehaviour::CallOnRenderObject()
{
    CallUpdateMethod(kOnRenderObjectSlot);
}

void MonoBehaviour::UpdateImageFilterRegistration(bool add)
{
    const ScriptingMethodHandle method = GetMethod(kOnRenderImageSlot);
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (GetInstance() == nullptr || method.IsNull() || camera == nullptr)
        return;
    ImageFilter filter;
    filter.behaviour = this;
    filter.function = &MonoBehaviour::RenderImageFilter;
    if (!add)
    {
        camera->RemoveImageFilter(filter);
        return;
    }
    if (const CommonScriptingClasses* common = GetCommonScriptingClassesIfExists())
    {
        filter.transformsToLDR = MethodHasAttribute(method, common->imageEffectTransformsToLDR);
        filter.afterOpaque = MethodHasAttribute(method, common->imageEffectOpaque);
    }
    camera->AddImageFilter(filter);
}

void MonoBehaviour::RenderImageFilter(Behaviour* behaviour, RenderTexture* source, RenderTexture* destination)
{
    auto* self = static_cast<MonoBehaviour*>(behaviour);
    if (self->GetInstance() == nullptr || self->IsStateMachine())
        return;
    const InstanceID id = self->GetInstanceID();
    if (!self->m_DidStart)
    {
        self->CallStart();
        if (InstanceIDToObject(id, false) != self || !self->IsInstanceAlive())
            return;
    }
    const ScriptingMethodHandle method = self->GetMethod(kOnRenderImageSlot);
    if (method.IsNull())
        return;
    ScriptingInvocation invocation;
    invocation.InitWithObject(self->GetInstance(), method);
    invocation.SetInstanceID(id);
    invocation.SetLogExceptions(false);
    invocation.Arguments().AddObject(WrapperOf(source));
    invocation.Arguments().AddObject(WrapperOf(destination));
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, id, nullptr);
        return;
    }
    if (InstanceIDToObject(id, false) == self && self->IsInstanceAlive())
        self->StartCoroutineFromResult(method, result);
}
