#pragma once
// A stored tag map: (name, value) texts stored as a "map" in byte-wise name order, held as sorted
// (tag id, value id) pairs of the tag table.

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/ShaderTags.h"

typedef ShaderTagIDMap ShaderTagMap;

struct SerializedTagMap
{
    MOXEL_DECLARE_SERIALIZE(SerializedTagMap)
    ShaderTagMap tags{kMemShader};
};
