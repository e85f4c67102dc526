#version 450
// The vertex colour times a material colour from the draw's parameter values.
layout(set = 0, binding = 1) uniform Material { vec4 colour; } material;
layout(location = 0) in vec4 vertexColour;
layout(location = 0) out vec4 colour;
void main()
{
    colour = vertexColour * material.colour;
}
