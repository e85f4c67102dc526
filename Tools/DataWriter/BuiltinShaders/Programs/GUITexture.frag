#version 450
// The built-in GUI texture program's fragment stage on Vulkan: the texture times twice the vertex
// colour (GUI colours are stored halved, so that a colour of 0.5 leaves the texture as it is).
layout(set = 0, binding = 1) uniform sampler2D _MainTex;
layout(location = 0) in vec4 tint;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec4 colour;
void main()
{
    colour = texture(_MainTex, uv) * tint * 2.0;
}
