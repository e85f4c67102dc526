#version 450
layout(set = 0, binding = 0) uniform VectorAndThree
{
    vec4 a;
    vec3 b;
} mixed;
layout(location = 0) out vec4 color;
void main()
{
    color = mixed.a + vec4(mixed.b, 0.0);
}
