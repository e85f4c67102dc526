#version 450
// The built-in blit program's fragment stage on Vulkan: the source texture tinted by the
// material colour (white unless a caller sets it).
layout(set = 0, binding = 0) uniform MoxelPerDraw
{
    mat4 moxel_ObjectToWorld;
    mat4 moxel_MatrixVP;
    vec4 _Color;
};
layout(set = 0, binding = 1) uniform sampler2D _MainTex;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main()
{
    colour = texture(_MainTex, uv) * _Color;
}
