#pragma once
// The vertex-attribute names the OpenGL device recognises in GLSL sources, each with the vertex
// channel (ShaderChannel: 0 position, 1 normal, 2 colour, 3 to 6 texture coordinates 0 to 3, 7
// tangent) whose data the attribute receives; both the engine's "_gles" names and the "in_" names
// of cross-compiled shaders. When a program is linked, the names found in its source are bound to
// locations 0, 1, 2 ... in table order. Constant; any thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

struct GLESAttributeName
{
    const char* name;
    int channel;
};

constexpr int kGLESAttributeNameCount = 18;
extern const GLESAttributeName kGLESAttributeNameTable[kGLESAttributeNameCount];

struct GLSLAttributeBinding
{
    const char* name;
    int location;
    int channel;
};

// The bindings of the table's names that occur in source, in table order, and the mask of their
// channels. False, with "Shader uses too many vertex attributes for this platform (max is %i)",
// when a name would need location maxVertexAttributes or above; bindings then holds those before.
bool AssignGLSLAttributeLocations(const char* source, int maxVertexAttributes,
                                  dynamic_array<GLSLAttributeBinding>& bindings, std::uint32_t& channelMask);
