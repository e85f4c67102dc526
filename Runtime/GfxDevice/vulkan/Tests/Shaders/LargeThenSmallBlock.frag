#version 450
layout(set = 1, binding = 0) uniform Large
{
    vec4 values[9];
} large;
layout(set = 2, binding = 3) uniform Small
{
    vec4 p;
    vec4 q;
} small;
layout(location = 0) flat in int index;
layout(location = 0) out vec4 color;
void main()
{
    color = large.values[index] + small.p * small.q;
}
