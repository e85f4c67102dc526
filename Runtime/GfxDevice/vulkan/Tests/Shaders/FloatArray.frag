#version 450
layout(set = 0, binding = 0) uniform Floats
{
    float f[4];
} floats;
layout(location = 0) flat in int index;
layout(location = 0) out vec4 color;
void main()
{
    color = vec4(floats.f[index]);
}
