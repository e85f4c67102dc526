#include "Runtime/UI/CanvasMessages.h"

MessageIdentifier kOnCanvasGroupChanged;
MessageIdentifier kOnCanvasHierarchyChanged;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelUIMessagesLinked = 0;

namespace
{
struct RegisterCanvasMessages
{
    RegisterCanvasMessages()
    {
        RegisterMessageIdentifier(&kOnCanvasGroupChanged, "OnCanvasGroupChanged",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnCanvasHierarchyChanged, "OnCanvasHierarchyChanged",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
    }
} s_RegisterCanvasMessages;
} // namespace
