#include "Runtime/ParticleSystem/ParticleSystemMessages.h"

#include "Runtime/BaseClasses/CoreClasses.h"

MessageIdentifier kOnParticleCollision;
MessageIdentifier kOnParticleTrigger;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelParticleSystemMessagesLinked = 0;

namespace
{
constexpr ClassID kGameObjectClassID = 1;

struct RegisterParticleSystemMessages
{
    RegisterParticleSystemMessages()
    {
        RegisterMessageIdentifier(&kOnParticleCollision, "OnParticleCollision",
                                  MessageIdentifier::kSendToScripts, GetCoreClassType(kGameObjectClassID),
                                  nullptr);
        RegisterMessageIdentifier(&kOnParticleTrigger, "OnParticleTrigger", MessageIdentifier::kSendToScripts,
                                  nullptr, nullptr);
    }
} s_RegisterParticleSystemMessages;
} // namespace
