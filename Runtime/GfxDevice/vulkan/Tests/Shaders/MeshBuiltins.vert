#version 450
// A mesh placed by the built-in matrices, which the device writes into the per-draw block, with
// its vertex colour (the device's default data when the mesh has none).
layout(set = 0, binding = 0) uniform PerDraw { mat4 objectToWorld; mat4 matrixVP; } perDraw;
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 vertexColour;
void main()
{
    gl_Position = perDraw.matrixVP * (perDraw.objectToWorld * position);
    vertexColour = colour;
}
