#pragma once
// How materials reach the passes of a shader's built form and apply one: the sub-shaders in order,
// each with its valid passes (the ones the device can run), a pass's name, and the pass applied
// with the material's runtime block. These four functions are the only place the material code
// reads sub-shader passes.

#include "Runtime/Core/Containers/String.h"

class RuntimeShader;
class Shader;
class ShaderSubProgram;
class SharedMaterialData;
struct ShaderPassContext;

int GetSubShaderCount(const RuntimeShader& shader);
// Valid passes of the sub-shader; 0 for an index outside the shader's sub-shaders.
int GetSubShaderPassCount(const RuntimeShader& shader, int subShader);
// The pass's name; null for indices outside the shader's sub-shaders or the sub-shader's passes.
const core::string* GetSubShaderPassName(const RuntimeShader& shader, int subShader, int pass);
// Flags of ApplySubShaderPass: the block's recorded pass states may stand in for the application.
constexpr int kApplyPassUseCache = 1 << 0;

// Applies the pass on the current device with the block's properties, keywords and render-state
// key over the context's keywords and properties (indices checked by the caller; no prepared grab
// textures). Answers what the pass answers: the vertex variant's channel mask, or -1 when it binds
// nothing (a grab pass, a use-pass, no vertex program). applied, when given, receives the six stage
// sub-programs bound (null where none).
int ApplySubShaderPass(SharedMaterialData& data, ShaderPassContext& context, Shader& shader, int subShader,
                       int pass, int flags, ShaderSubProgram** applied = nullptr);
