#version 450
layout(set = 1, binding = 3) uniform sampler2D albedo;
layout(constant_id = 0) const int useTint = 0;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 tint;
layout(location = 0) out vec4 colour;
void main()
{
    vec4 texel = texture(albedo, uv);
    colour = useTint != 0 ? texel * tint : texel;
    for (int i = 0; i < 4; ++i)
        colour.x += float(i) * 0.001;
}
