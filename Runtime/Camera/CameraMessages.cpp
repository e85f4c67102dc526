#include "Runtime/Camera/CameraMessages.h"

MessageIdentifier kOnPreCull;
MessageIdentifier kOnPostRender;
MessageIdentifier kOnPreRender;
MessageIdentifier kOnWillRenderObject;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelCameraMessagesLinked = 0;

namespace
{
struct RegisterCameraMessages
{
    RegisterCameraMessages()
    {
        RegisterMessageIdentifier(&kOnPreCull, "OnPreCull",
                                  MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled,
                                  nullptr, nullptr);
        RegisterMessageIdentifier(&kOnPostRender, "OnPostRender",
                                  MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled,
                                  nullptr, nullptr);
        RegisterMessageIdentifier(&kOnPreRender, "OnPreRender",
                                  MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled,
                                  nullptr, nullptr);
        RegisterMessageIdentifier(&kOnWillRenderObject, "OnWillRenderObject",
                                  MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled |
                                      MessageIdentifier::kTrackedInMessageMask,
                                  nullptr, nullptr);
    }
} s_RegisterCameraMessages;
} // namespace
