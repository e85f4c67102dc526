#version 450
// Slot 0 of set 0 takes each invocation's index times the multiplier of set 2.
layout(local_size_x = 16) in;
layout(set = 0, binding = 0) buffer Values { uint values[]; } data;
layout(set = 2, binding = 3) buffer Multiplier { uint multiplier; } factor;
void main()
{
    uint index = gl_GlobalInvocationID.x;
    data.values[index] = index * factor.multiplier;
}
