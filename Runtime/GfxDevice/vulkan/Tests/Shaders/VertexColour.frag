#version 450
// The vertex colour as it is, with no parameters of its own.
layout(location = 0) in vec4 vertexColour;
layout(location = 0) out vec4 colour;
void main()
{
    colour = vertexColour;
}
