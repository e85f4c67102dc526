#version 450
layout(set = 0, binding = 0) uniform PerDraw { mat4 objectToClip; vec4 tint; } perDraw;
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec2 outUv;
layout(location = 1) out vec4 outTint;
void main()
{
    gl_Position = perDraw.objectToClip * position;
    outUv = uv;
    outTint = perDraw.tint;
}
