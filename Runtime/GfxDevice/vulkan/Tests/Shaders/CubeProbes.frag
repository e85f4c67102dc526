#version 450
// Pixel x samples the cube along probe x's direction (xyz) at its level (w).
layout(set = 0, binding = 0) uniform Probes { vec4 probes[30]; } probes;
layout(set = 0, binding = 1) uniform samplerCube cube;
layout(location = 0) out vec4 colour;
void main()
{
    const vec4 probe = probes.probes[int(gl_FragCoord.x)];
    colour = textureLod(cube, probe.xyz, probe.w);
}
