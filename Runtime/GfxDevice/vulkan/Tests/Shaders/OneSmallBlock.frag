#version 450
layout(set = 0, binding = 1) uniform Small
{
    vec4 a;
    vec4 b;
    vec4 c;
    vec3 d;
} u;
layout(location = 0) out vec4 color;
void main()
{
    color = u.a + u.b * u.c.x + vec4(u.d, 1.0);
}
