#include "Runtime/2D/SpriteMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

MessageIdentifier kOnSetPolygon2D;
MessageIdentifier kOnSpriteTilingPropertyChange;

TypeInfo SpriteTilingPropertyTag;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char Moxel2DMessagesLinked = 0;

namespace
{
constexpr ClassID kPolygon2DTypeID = 100010;

struct RegisterSpriteMessages
{
    RegisterSpriteMessages()
    {
        RegisterMessageIdentifier(&kOnSetPolygon2D, "OnSetPolygon2D", MessageIdentifier::kNoOptions,
                                  GetNonObjectType(kPolygon2DTypeID), nullptr);
        RegisterMessageIdentifier(&kOnSpriteTilingPropertyChange, "OnSpriteTilingPropertyChange",
                                  MessageIdentifier::kNoOptions, &SpriteTilingPropertyTag, nullptr);
    }
} s_RegisterSpriteMessages;
} // namespace
