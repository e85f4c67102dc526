#version 450
layout(constant_id = 0) const int useRed = 0;
layout(location = 0) out vec4 colour;
void main()
{
    colour = useRed != 0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 1.0, 0.0, 1.0);
}
