#version 450
// The built-in clear program's fragment stage on Vulkan: the vertex colour.
layout(location = 0) in vec4 vertexColour;
layout(location = 0) out vec4 colour;
void main()
{
    colour = vertexColour;
}
