#version 450
// Per draw: the position is scaled and moved, and the colour comes from the same uniform block.
layout(set = 0, binding = 0) uniform PerDraw { vec4 offset; vec4 scale; vec4 colour; } perDraw;
layout(location = 0) in vec4 position;
layout(location = 0) out vec4 vertexColour;
void main()
{
    gl_Position = position * perDraw.scale + perDraw.offset;
    vertexColour = perDraw.colour;
}
