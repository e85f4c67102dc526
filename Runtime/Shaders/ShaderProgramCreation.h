#pragma once
// Stage programs from stored sub-programs: each stored variant that the device can use becomes a
// ShaderSubProgram with its parameters (values, constant buffers, textures, random-write,
// sampler and buffer bindings), attribute slots and channel mask. A variant that names a blob
// entry is made from that entry's binary record. Runs on the thread that builds the shader, while
// its decoded blob is held.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class PropertyNameSet;
class Program;
class Shader;
class ShaderSubProgram;
struct SerializedSubProgram;

// A new program (reference count 1, label Shader; never null) of the variants of subPrograms
// that the device can use; the first one gets its device program at once.
Program* CreateProgram(const dynamic_array<SerializedSubProgram>& subPrograms, int stage,
                       std::int32_t gpuProgramID, PropertyNameSet* usedProperties, const Shader* shader);

// A new sub-program (label Shader) of one stored variant, or null when it is for another tier or
// program type, has no code of its own after its blob entry failed, carries sizes or bindings
// outside what a program can have, or uses more textures or random-write targets than the device
// offers (each of the last three with a warning naming the shader).
ShaderSubProgram* CreateSubProgram(const SerializedSubProgram& stored, PropertyNameSet* usedProperties,
                                   const Shader* shader);
