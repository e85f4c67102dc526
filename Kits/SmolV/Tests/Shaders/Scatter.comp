#version 450
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) buffer Values { uint values[]; } data;
void main()
{
    uint index = gl_GlobalInvocationID.x;
    data.values[index] = atomicAdd(data.values[0], index * 0x9E3779B9u);
}
