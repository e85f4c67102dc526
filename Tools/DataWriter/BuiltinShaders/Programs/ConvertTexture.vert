#version 450
// The built-in cube conversion program's vertex stage on Vulkan: the position through the
// per-draw matrices, the first texture coordinate passed on (the place in the face drawn).
layout(set = 0, binding = 0) uniform MoxelPerDraw
{
    mat4 moxel_ObjectToWorld;
    mat4 moxel_MatrixVP;
    float _faceIndex;
};
layout(location = 0) in vec3 in_POSITION0;
layout(location = 1) in vec2 in_TEXCOORD0;
layout(location = 0) out vec2 uv;
void main()
{
    uv = in_TEXCOORD0;
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
