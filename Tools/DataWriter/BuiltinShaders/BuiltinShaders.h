#pragma once
// The built-in shaders the data writer makes, with their programs: the error shader (magenta,
// drawn in place of every shader that cannot run), the clear shader (clears drawn as quads: eight
// passes, one per combination of the colour, depth and stencil flags, drawing the vertex colour),
// and the test shaders "Hidden/Moxel Unlit" (the material colour) and "Hidden/Moxel Lit" (the
// colour lit by the main directional light, its one variant keyed DIRECTIONAL), the GUI texture
// shader "Hidden/Internal-GUITexture" (screen quads: "_MainTex" times twice the vertex colour,
// blended by its alpha, as the splash screen and the GUI draw) and the blit shader "Hidden/BlitCopy"
// ("_MainTex" times "_Color" over the target, as blits and texture initialisations copy) and the
// cube conversion shader "Hidden/ConvertTexture" (face "_faceIndex" of the cube "_MainTex" over the
// target, as texture conversion draws a cube face by face). Each pass has a
// vertex and a fragment program whose code is in the shader's program blob: one GLSL text for
// every stage for the OpenGL device (the fragment entry is empty, the device links both stages
// from the vertex one) and SPIR-V in Vulkan program data for the Vulkan device.

class Shader;

enum class BuiltinShaderKind
{
    kUnlit,
    kLit,
    kError,
    kClear,
    kGUITexture,
    kBlitCopy,
    kConvertTexture,
};

// The name the shader declares.
const char* GetBuiltinShaderName(BuiltinShaderKind kind);

// Fills the shader's stored form and gives it its program blob; false when the blob could not be
// made.
bool FillBuiltinShader(Shader& shader, BuiltinShaderKind kind);
