#version 450
// The built-in unlit program's vertex stage on Vulkan: the position through the object and
// view-projection matrices of the per-draw block.
layout(set = 0, binding = 0) uniform MoxelPerDraw
{
    mat4 moxel_ObjectToWorld;
    mat4 moxel_MatrixVP;
    vec4 _Color;
};
layout(location = 0) in vec3 in_POSITION0;
void main()
{
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
