#include "Runtime/Renderers/RendererMessages.h"

MessageIdentifier kOnBecameVisible;
MessageIdentifier kOnBecameInvisible;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelRenderersMessagesLinked = 0;

namespace
{
struct RegisterRendererMessages
{
    RegisterRendererMessages()
    {
        RegisterMessageIdentifier(&kOnBecameVisible, "OnBecameVisible", MessageIdentifier::kSendToScripts,
                                  nullptr, nullptr);
        RegisterMessageIdentifier(&kOnBecameInvisible, "OnBecameInvisible", MessageIdentifier::kSendToScripts,
                                  nullptr, nullptr);
    }
} s_RegisterRendererMessages;
} // namespace
