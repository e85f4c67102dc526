#pragma once
// The messages of particle systems: a particle hit the receiving object (the argument is the
// other game object), and particles entered or left the trigger volumes of a system.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnParticleTrigger;
