#include "Runtime/BaseClasses/GameObjectMessages.h"

#include "Runtime/BaseClasses/Component.h"

MessageIdentifier kOnDidRemoveComponent;
MessageIdentifier kOnLayersChanged;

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
    }
} s_RegisterGameObjectMessages;
} // namespace
