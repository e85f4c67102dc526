#version 450
// The built-in cube conversion program's fragment stage on Vulkan: the source cube sampled along
// the direction of the texel drawn in face "_faceIndex" (u to the face's right, v down it, rows
// from the face's first), its top level.
layout(set = 0, binding = 0) uniform MoxelPerDraw
{
    mat4 moxel_ObjectToWorld;
    mat4 moxel_MatrixVP;
    float _faceIndex;
};
layout(set = 0, binding = 1) uniform samplerCube _MainTex;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
const vec3 kRight[6] = vec3[](vec3(0, 0, -1), vec3(0, 0, 1), vec3(1, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0), vec3(-1, 0, 0));
const vec3 kDown[6] = vec3[](vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1), vec3(0, -1, 0), vec3(0, -1, 0));
const vec3 kNormal[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1));
void main()
{
    const int face = clamp(int(_faceIndex + 0.5), 0, 5);
    const vec2 st = uv * 2.0 - 1.0;
    colour = textureLod(_MainTex, kNormal[face] + st.x * kRight[face] + st.y * kDown[face], 0.0);
}
