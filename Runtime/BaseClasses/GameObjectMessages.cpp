#include "Runtime/BaseClasses/GameObjectMessages.h"

#include "Runtime/BaseClasses/Component.h"

MessageIdentifier kOnDidRemoveComponent;
MessageIdentifier kOnLayersChanged;
MessageIdentifier kOnCullSceneChanged;

namespace
{
struct RegisterGameObjectMessages
{
    RegisterGameObjectMessages()
    {
        RegisterMessageIdentifier(&kOnDidRemoveComponent, "OnDidRemoveComponent",
                                  MessageIdentifier::kNoOptions, TypeOf<Component>(), nullptr);
        RegisterMessageIdentifier(&kOnLayersChanged, "OnLayersChanged", MessageIdentifier::kNoOptions,
                                  nullptr, nullptr);
        RegisterMessageIdentifier(&kOnCullSceneChanged, "OnCullSceneChanged", MessageIdentifier::kNoOptions,
                                  nullptr, nullptr);
    }
} s_RegisterGameObjectMessages;
} // namespace
