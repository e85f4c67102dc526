#include "Runtime/Assets/SceneMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

MessageIdentifier kOnLevelWasLoaded;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelAssetsMessagesLinked = 0;

namespace
{
constexpr ClassID kIntTypeID = 100000;

struct RegisterSceneMessages
{
    RegisterSceneMessages()
    {
        RegisterMessageIdentifier(&kOnLevelWasLoaded, "OnLevelWasLoaded", MessageIdentifier::kSendToScripts,
                                  GetNonObjectType(kIntTypeID), nullptr);
    }
} s_RegisterSceneMessages;
} // namespace
