#version 450
// The built-in lit program's vertex stage on Vulkan: the position as the unlit one, and the
// normal turned into world space for the fragment stage.
layout(set = 0, binding = 0) uniform MoxelPerDraw
{
    mat4 moxel_ObjectToWorld;
    mat4 moxel_MatrixVP;
    vec4 _Color;
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
};
layout(location = 0) in vec3 in_POSITION0;
layout(location = 1) in vec3 in_NORMAL0;
layout(location = 0) out vec3 worldNormal;
void main()
{
    worldNormal = mat3(moxel_ObjectToWorld) * in_NORMAL0;
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
