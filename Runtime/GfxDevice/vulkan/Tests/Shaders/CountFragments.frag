#version 450
// The material colour, and every fragment counted in a random-write buffer.
layout(set = 0, binding = 1) uniform Material { vec4 colour; } material;
layout(std430, set = 0, binding = 2) buffer Counter { uint fragments; } counter;
layout(location = 0) in vec4 vertexColour;
layout(location = 0) out vec4 colour;
void main()
{
    atomicAdd(counter.fragments, 1u);
    colour = vertexColour * material.colour;
}
