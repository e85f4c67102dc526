#include "Runtime/Director/DirectorMessages.h"

MessageIdentifier kOnDidModifyAnimatorController;
MessageIdentifier kOnDidModifyOverrideClip;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelDirectorMessagesLinked = 0;

namespace
{
struct RegisterDirectorMessages
{
    RegisterDirectorMessages()
    {
        RegisterMessageIdentifier(&kOnDidModifyAnimatorController, "OnDidModifyAnimatorController",
                                  MessageIdentifier::kNoOptions, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnDidModifyOverrideClip, "OnDidModifyOverrideClip",
                                  MessageIdentifier::kNoOptions, nullptr, nullptr);
    }
} s_RegisterDirectorMessages;
} // namespace
