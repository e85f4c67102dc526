#pragma once
// How materials reach the passes of a shader's built form and apply one. The built form of this
// build keeps sub-shaders with their tags but no passes: every sub-shader answers 0 passes and
// applying a pass binds nothing and answers -1. Once sub-shaders carry their passes, these four
// functions are the only place that reads them.

#include "Runtime/Core/Containers/String.h"

class RuntimeShader;
class Shader;
class SharedMaterialData;
struct ShaderPassContext;

int GetSubShaderCount(const RuntimeShader& shader);
// Passes of the sub-shader; 0 for an index outside the shader's sub-shaders.
int GetSubShaderPassCount(const RuntimeShader& shader, int subShader);
// The pass's name; null for indices outside the sub-shader.
const core::string* GetSubShaderPassName(const RuntimeShader& shader, int subShader, int pass);
// Applies the pass with the block's values over the context (indices checked by the caller); the
// pass's program id, or -1 when it binds nothing.
int ApplySubShaderPass(SharedMaterialData& data, ShaderPassContext& context, Shader& shader, int subShader,
                       int pass, int flags);
