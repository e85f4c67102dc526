#version 450
layout(vertices = 3) out;
layout(location = 0) in vec4 inColour[];
layout(location = 0) out vec4 outColour[];
void main()
{
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
    outColour[gl_InvocationID] = inColour[gl_InvocationID];
    gl_TessLevelOuter[0] = gl_TessLevelOuter[1] = gl_TessLevelOuter[2] = 2.0;
    gl_TessLevelInner[0] = 1.0;
}
