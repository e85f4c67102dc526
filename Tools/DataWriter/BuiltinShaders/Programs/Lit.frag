#version 450
// The built-in lit program's fragment stage on Vulkan: the material colour lit by the main
// directional light (Lambert).
layout(set = 0, binding = 0) uniform MoxelPerDraw
{
    mat4 moxel_ObjectToWorld;
    mat4 moxel_MatrixVP;
    vec4 _Color;
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
};
layout(location = 0) in vec3 worldNormal;
layout(location = 0) out vec4 colour;
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    colour = vec4(_Color.rgb * _LightColor0.rgb * lambert, _Color.a);
}
