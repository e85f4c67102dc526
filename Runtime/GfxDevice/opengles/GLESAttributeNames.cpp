#include "Runtime/GfxDevice/opengles/GLESAttributeNames.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

const GLESAttributeName kGLESAttributeNameTable[kGLESAttributeNameCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

bool AssignGLSLAttributeLocations(const char* source, int maxVertexAttributes,
                                  dynamic_array<GLSLAttributeBinding>& bindings, std::uint32_t& channelMask)
{
    bindings.clear();
    channelMask = 0;
    if (source == nullptr)
        return true;
    for (const GLESAttributeName& attribute : kGLESAttributeNameTable)
    {
        if (std::strstr(source, attribute.name) == nullptr)
            continue;
        const int location = static_cast<int>(bindings.size());
        if (location >= maxVertexAttributes)
        {
            ErrorString(FormatString("Shader uses too many vertex attributes for this platform (max is %i)",
                                     maxVertexAttributes)
                            .c_str());
            return false;
        }
        bindings.push_back(GLSLAttributeBinding{attribute.name, location, attribute.channel});
        channelMask |= 1u << attribute.channel;
    }
    return true;
}
