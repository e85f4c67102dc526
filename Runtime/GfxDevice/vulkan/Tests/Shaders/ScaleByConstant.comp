#version 450
// Each invocation writes its index times the constant buffer's factor plus the offset of another
// constant buffer.
layout(local_size_x = 16) in;
layout(set = 0, binding = 0) buffer Values { uint values[]; } data;
layout(set = 0, binding = 1) uniform Factor { uint factor; } scale;
layout(set = 0, binding = 2) uniform Offset { uint offset; } shift;
void main()
{
    uint index = gl_GlobalInvocationID.x;
    data.values[index] = index * scale.factor + shift.offset;
}
