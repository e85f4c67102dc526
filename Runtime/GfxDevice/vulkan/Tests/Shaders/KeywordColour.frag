#version 450
// Green where specialization constant 0 (a keyword expression) holds, the vertex colour times the
// material colour otherwise.
layout(constant_id = 0) const bool kKeywordOn = false;
layout(set = 0, binding = 1) uniform Material { vec4 colour; } material;
layout(location = 0) in vec4 vertexColour;
layout(location = 0) out vec4 colour;
void main()
{
    colour = kKeywordOn ? vec4(0.0, 1.0, 0.0, 1.0) : vertexColour * material.colour;
}
