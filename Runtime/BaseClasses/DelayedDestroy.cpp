#include "Runtime/BaseClasses/DelayedDestroy.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"

bool DestroyObjectDelayed(Object* object, float delaySeconds)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
        return false;
    const InstanceID id = object != nullptr ? object->GetInstanceID() : 0;
    return calls->CallDelayed(&DestroyDelayedCallback, id, nullptr, nullptr,
                              DelayedCallManager::kRunInFixedStep | DelayedCallManager::kRunInFrame |
                                  DelayedCallManager::kRunOnClear,
                              delaySeconds, 0.0f);
}

int DestroyDelayedCallback(Object* object, void* userData)
{
    (void)userData;
    DestroyObjectChecked(object, false);
    return 0;
}
