#pragma once
// Building a shader's run-time form from its stored form, on the main thread while the shader's
// decoded program blob is held: default properties, sub-shaders with their normal, use- and grab
// passes and GPU programs, the fallback's sub-shaders, the named dependencies, then the support
// test and the property names render state reads. Other shaders are found through
// FindDependentShader, which builds them first and, for an unbaked shader, records them.

#include "Runtime/Core/Containers/DynamicArray.h"

class RuntimeShader;
class Shader;
class ShaderPass;
class RuntimeSubShader;
struct SerializedPass;
struct SerializedShader;
struct SerializedSubShader;
template <class T>
class PPtr;

// The form with at least one usable sub-shader, or null after "Shader is not supported on this GPU
// (none of subshaders/fallbacks are suitable)" (unless the stored form disables that message).
RuntimeShader* CreateRuntimeShader(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies,
                                   bool baked, Shader* shader);
// Never null (label Shader); the sub-shaders that could be built, unsupported ones removed.
RuntimeShader* BuildRuntimeShader(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies,
                                  bool baked, Shader* shader);
// Null when a use-pass of it finds no pass.
RuntimeSubShader* BuildSubShader(const SerializedSubShader& stored, dynamic_array<PPtr<Shader>>& dependencies, bool baked,
                          Shader* shader);
// Null for a deferred pass on a device without deferred shading.
ShaderPass* BuildNormalPass(const SerializedPass& stored, Shader* shader);
ShaderPass* BuildGrabPass(const SerializedPass& stored);
