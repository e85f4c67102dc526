#version 450
// The tint block is small enough to become push constants.
layout(set = 0, binding = 1) uniform Tint { vec4 tint; } tint;
layout(location = 0) in vec4 vertexColour;
layout(location = 0) out vec4 colour;
void main()
{
    colour = vertexColour * tint.tint;
}
