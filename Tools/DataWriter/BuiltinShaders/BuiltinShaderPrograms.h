#pragma once
// The program records of the built-in shaders, per device: for the OpenGL device one GLSL 330
// text holding every stage (a vertex entry of the OpenGL core type with the text, and an empty
// fragment entry); for the Vulkan device the vertex entry carries Vulkan program data (a flags
// word, an offset and size per stage, then each stage's SPIR-V in SMOL-V form) with the per-draw
// constant buffer's layout and binding, and the fragment entry is empty.

#include "Tools/DataWriter/BuiltinShaders/ShaderBlobWriter.h"

enum class BuiltinShaderKind;

// The program type codes of the two devices' records.
constexpr std::uint32_t kOpenGLCoreProgramType = 6;
constexpr std::uint32_t kVulkanProgramType = 25;
// The compiler platforms of the two devices' blocks.
constexpr std::uint32_t kOpenGLCorePlatform = 15;
constexpr std::uint32_t kVulkanPlatform = 18;

struct BuiltinPrograms
{
    BinaryProgramRecord glVertex;
    BinaryProgramRecord glFragment;
    BinaryProgramRecord vulkanVertex;
    BinaryProgramRecord vulkanFragment;
};

// The programs of the kind's passes (every pass of a shader shares them); false when the SPIR-V
// could not be encoded.
bool MakeBuiltinPrograms(BuiltinShaderKind kind, BuiltinPrograms& out);
