#pragma once
// The stored forms of the built-in shaders the data writer puts into the built-in resources: the
// error shader (magenta, drawn in place of every shader that cannot run) and the clear shader
// (for clears drawn as quads, "_Color" black by default). Each has one sub-shader with one
// unlit pass of a vertex and a fragment program of the OpenGL type; the clear pass writes no
// depth and always passes the depth test.

struct SerializedShader;

void FillErrorShaderForm(SerializedShader& form);
void FillClearShaderForm(SerializedShader& form);
