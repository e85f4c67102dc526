#version 450
// The built-in unlit program's fragment stage on Vulkan: the material colour.
layout(set = 0, binding = 0) uniform MoxelPerDraw
{
    mat4 moxel_ObjectToWorld;
    mat4 moxel_MatrixVP;
    vec4 _Color;
};
layout(location = 0) out vec4 colour;
void main()
{
    colour = _Color;
}
