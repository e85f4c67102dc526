#version 450
layout(set = 2, binding = 0) uniform sampler2D albedo;
layout(location = 0) out vec4 colour;
void main()
{
    colour = texture(albedo, vec2(0.5));
}
