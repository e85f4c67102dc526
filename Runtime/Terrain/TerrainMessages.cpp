#include "Runtime/Terrain/TerrainMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

MessageIdentifier kOnTerrainChanged;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelTerrainMessagesLinked = 0;

namespace
{
constexpr ClassID kIntTypeID = 100000;

struct RegisterTerrainMessages
{
    RegisterTerrainMessages()
    {
        RegisterMessageIdentifier(&kOnTerrainChanged, "OnTerrainChanged", MessageIdentifier::kSendToScripts,
                                  GetNonObjectType(kIntTypeID), "TerrainChangedFlags");
    }
} s_RegisterTerrainMessages;
} // namespace
