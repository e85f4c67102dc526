#version 450
// The built-in clear program's vertex stage on Vulkan: the quad's position and its vertex colour,
// the colour being cleared to.
layout(set = 0, binding = 0) uniform MoxelPerDraw
{
    mat4 moxel_ObjectToWorld;
    mat4 moxel_MatrixVP;
};
layout(location = 0) in vec3 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 0) out vec4 vertexColour;
void main()
{
    vertexColour = in_COLOR0;
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
