#include "Tools/DataWriter/BuiltinShaders/BuiltinShaderPrograms.h"

#include <cstdint>
#include <cstring>

#include "Kits/SmolV/SmolV.h"
#include "Tools/DataWriter/BuiltinShaders/BuiltinShaders.h"

// The Vulkan stages, compiled from Programs/ by the build (glslangValidator).
#include "Programs/BlitCopy.frag.h"
#include "Programs/BlitCopy.vert.h"
#include "Programs/ConvertTexture.frag.h"
#include "Programs/ConvertTexture.vert.h"
#include "Programs/Clear.frag.h"
#include "Programs/Clear.vert.h"
#include "Programs/GUITexture.frag.h"
#include "Programs/GUITexture.vert.h"
#include "Programs/Lit.frag.h"
#include "Programs/Lit.vert.h"
#include "Programs/Unlit.frag.h"
#include "Programs/Unlit.vert.h"

namespace
{
// Vertex channels, and the attribute targets of Vulkan vertex inputs (input location = target - 12).
constexpr std::int32_t kChannelPosition = 0;
constexpr std::int32_t kChannelNormal = 1;
constexpr std::int32_t kChannelColor = 2;
constexpr std::int32_t kChannelTexCoord0 = 3;
constexpr std::int32_t kFirstInputTarget = 12;
// Binding-code bits of the stages that read a resource.
constexpr std::uint32_t kVertexStageBit = 1u << 26;
constexpr std::uint32_t kFragmentStageBit = 1u << 27;
constexpr std::size_t kVulkanStageCount = 5;
constexpr std::size_t kVulkanHeaderSize = 4 + 8 * kVulkanStageCount;
constexpr const char* kPerDrawBlock = "MoxelPerDraw";
// The texture of the textured programs: "_MainTex", a 2-D texture with its own sampler, at
// binding 1 of set 0 beside the per-draw block.
constexpr const char* kMainTexture = "_MainTex";
constexpr std::uint32_t kMainTextureBinding = 1;
constexpr std::uint32_t kNoSampler = 0xFFFFFFu;
constexpr std::uint32_t kTextureDimension2D = 2;
constexpr std::uint32_t kTextureDimensionCube = 4;

const char kUnlitGLSL[] = R"(#version 330
uniform mat4 moxel_ObjectToWorld;
uniform mat4 moxel_MatrixVP;
uniform vec4 _Color;
#ifdef VERTEX
in vec3 in_POSITION0;
void main() { gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }
#endif
#ifdef FRAGMENT
out vec4 colour;
void main() { colour = _Color; }
#endif
)";

const char kLitGLSL[] = R"(#version 330
uniform mat4 moxel_ObjectToWorld;
uniform mat4 moxel_MatrixVP;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
#ifdef VERTEX
in vec3 in_POSITION0;
in vec3 in_NORMAL0;
out vec3 worldNormal;
void main()
{
    worldNormal = mat3(moxel_ObjectToWorld) * in_NORMAL0;
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
#endif
#ifdef FRAGMENT
in vec3 worldNormal;
out vec4 colour;
void main()
{
    float lambert = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));
    colour = vec4(_Color.rgb * _LightColor0.rgb * lambert, _Color.a);
}
#endif
)";

const char kClearGLSL[] = R"(#version 330
uniform mat4 moxel_ObjectToWorld;
uniform mat4 moxel_MatrixVP;
#ifdef VERTEX
in vec3 in_POSITION0;
in vec4 in_COLOR0;
out vec4 vertexColour;
void main()
{
    vertexColour = in_COLOR0;
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
#endif
#ifdef FRAGMENT
in vec4 vertexColour;
out vec4 colour;
void main() { colour = vertexColour; }
#endif
)";

const char kGUITextureGLSL[] = R"(#version 330
uniform mat4 moxel_ObjectToWorld;
uniform mat4 moxel_MatrixVP;
uniform sampler2D _MainTex;
#ifdef VERTEX
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 tint;
out vec2 uv;
void main()
{
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
#endif
#ifdef FRAGMENT
in vec4 tint;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(_MainTex, uv) * tint * 2.0; }
#endif
)";

const char kBlitCopyGLSL[] = R"(#version 330
uniform mat4 moxel_ObjectToWorld;
uniform mat4 moxel_MatrixVP;
uniform sampler2D _MainTex;
uniform vec4 _Color;
#ifdef VERTEX
in vec3 in_POSITION0;
in vec2 in_TEXCOORD0;
out vec2 uv;
void main()
{
    uv = in_TEXCOORD0;
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
#endif
#ifdef FRAGMENT
in vec2 uv;
out vec4 colour;
void main() { colour = texture(_MainTex, uv) * _Color; }
#endif
)";

const char kConvertTextureGLSL[] = R"(#version 330
uniform mat4 moxel_ObjectToWorld;
uniform mat4 moxel_MatrixVP;
uniform samplerCube _MainTex;
uniform float _faceIndex;
#ifdef VERTEX
in vec3 in_POSITION0;
in vec2 in_TEXCOORD0;
out vec2 uv;
void main()
{
    uv = in_TEXCOORD0;
    gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0));
}
#endif
#ifdef FRAGMENT
const vec3 kRight[6] = vec3[](vec3(0, 0, -1), vec3(0, 0, 1), vec3(1, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0), vec3(-1, 0, 0));
const vec3 kDown[6] = vec3[](vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1), vec3(0, -1, 0), vec3(0, -1, 0));
const vec3 kNormal[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1));
in vec2 uv;
out vec4 colour;
void main()
{
    int face = clamp(int(_faceIndex + 0.5), 0, 5);
    vec2 st = uv * 2.0 - 1.0;
    colour = textureLod(_MainTex, kNormal[face] + st.x * kRight[face] + st.y * kDown[face], 0.0);
}
#endif
)";

struct SpirvStage
{
    const std::uint32_t* words;
    std::size_t size; // bytes
};

template <std::size_t N>
SpirvStage Stage(const std::uint32_t (&words)[N])
{
    return {words, sizeof(words)};
}

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t word)
{
    std::memcpy(bytes.data() + at, &word, 4);
}

// Vulkan program data of a vertex and a fragment stage: flags 0, the stage table, then the
// SMOL-V encoding of each stage.
bool VulkanProgramData(SpirvStage vertex, SpirvStage fragment, std::vector<std::uint8_t>& out)
{
    out.assign(kVulkanHeaderSize, 0);
    const SpirvStage stages[2] = {vertex, fragment};
    for (std::size_t stage = 0; stage < 2; ++stage)
    {
        std::vector<std::uint8_t> encoded(smolv::GetEncodedBufferSizeBound(stages[stage].size));
        const std::size_t size = smolv::Encode(stages[stage].words, stages[stage].size, encoded.data(), encoded.size());
        if (size == 0)
            return false;
        PutWord(out, 4 + 8 * stage, static_cast<std::uint32_t>(out.size()));
        PutWord(out, 8 + 8 * stage, static_cast<std::uint32_t>(size));
        out.insert(out.end(), encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(size));
    }
    return true;
}

BinaryProgramMember Matrix(const char* name, std::int32_t offset)
{
    BinaryProgramMember member;
    member.name = name;
    member.rows = 4;
    member.matrix = true;
    member.offset = offset;
    return member;
}

BinaryProgramMember Vector(const char* name, std::int32_t offset)
{
    BinaryProgramMember member;
    member.name = name;
    member.offset = offset;
    return member;
}

BinaryProgramRecord GLRecord(const char* text, std::uint32_t sourceMask)
{
    BinaryProgramRecord record;
    record.programType = kOpenGLCoreProgramType;
    record.code.assign(text, text + std::strlen(text));
    record.sourceMask = sourceMask;
    return record;
}

BinaryProgramRecord EmptyRecord(std::uint32_t programType)
{
    BinaryProgramRecord record;
    record.programType = programType;
    return record;
}

// The per-draw block's layout (std140: matrices, then vectors, 16 bytes each) and its binding.
void AddPerDrawBlock(BinaryProgramRecord& record, const std::vector<const char*>& vectors, std::uint32_t stages)
{
    BinaryProgramBlock loose; // values outside constant buffers: none on Vulkan
    BinaryProgramBlock perDraw;
    perDraw.name = kPerDrawBlock;
    perDraw.members.push_back(Matrix("moxel_ObjectToWorld", 0));
    perDraw.members.push_back(Matrix("moxel_MatrixVP", 64));
    std::int32_t offset = 128;
    for (const char* name : vectors)
    {
        perDraw.members.push_back(Vector(name, offset));
        offset += 16;
    }
    perDraw.size = offset;
    record.blocks = {loose, perDraw};
    BinaryProgramResource binding;
    binding.name = kPerDrawBlock;
    binding.kind = kBinaryResourceConstantBuffer;
    binding.index = static_cast<std::int32_t>(stages); // set 0, binding 0
    record.resources = {binding};
}

// "_MainTex" of the dimension given, sampled by the fragment stage.
void AddMainTexture(BinaryProgramRecord& record, std::uint32_t dimension = kTextureDimension2D)
{
    BinaryProgramResource texture;
    texture.name = kMainTexture;
    texture.kind = kBinaryResourceTexture;
    texture.index = static_cast<std::int32_t>(kMainTextureBinding | kFragmentStageBit); // set 0
    texture.extra = (kNoSampler << 8) | dimension;
    record.resources.push_back(texture);
}

std::uint32_t ChannelBit(std::int32_t channel)
{
    return 1u << channel;
}
} // namespace

bool MakeBuiltinPrograms(BuiltinShaderKind kind, BuiltinPrograms& out)
{
    out.glFragment = EmptyRecord(kOpenGLCoreProgramType);
    out.vulkanFragment = EmptyRecord(kVulkanProgramType);
    BinaryProgramRecord& vulkan = out.vulkanVertex;
    vulkan.programType = kVulkanProgramType;
    bool encoded = false;
    switch (kind)
    {
    case BuiltinShaderKind::kUnlit:
    case BuiltinShaderKind::kError:
        out.glVertex = GLRecord(kUnlitGLSL, ChannelBit(kChannelPosition));
        encoded = VulkanProgramData(Stage(kUnlitVertSpirv), Stage(kUnlitFragSpirv), vulkan.code);
        vulkan.sourceMask = ChannelBit(kChannelPosition);
        vulkan.bindings = {{kChannelPosition, kFirstInputTarget}};
        AddPerDrawBlock(vulkan, {"_Color"}, kVertexStageBit | kFragmentStageBit);
        break;
    case BuiltinShaderKind::kLit:
        out.glVertex = GLRecord(kLitGLSL, ChannelBit(kChannelPosition) | ChannelBit(kChannelNormal));
        encoded = VulkanProgramData(Stage(kLitVertSpirv), Stage(kLitFragSpirv), vulkan.code);
        vulkan.sourceMask = ChannelBit(kChannelPosition) | ChannelBit(kChannelNormal);
        vulkan.bindings = {{kChannelPosition, kFirstInputTarget}, {kChannelNormal, kFirstInputTarget + 1}};
        AddPerDrawBlock(vulkan, {"_Color", "_WorldSpaceLightPos0", "_LightColor0"},
                        kVertexStageBit | kFragmentStageBit);
        break;
    case BuiltinShaderKind::kClear:
        out.glVertex = GLRecord(kClearGLSL, ChannelBit(kChannelPosition) | ChannelBit(kChannelColor));
        encoded = VulkanProgramData(Stage(kClearVertSpirv), Stage(kClearFragSpirv), vulkan.code);
        vulkan.sourceMask = ChannelBit(kChannelPosition) | ChannelBit(kChannelColor);
        vulkan.bindings = {{kChannelPosition, kFirstInputTarget}, {kChannelColor, kFirstInputTarget + 1}};
        AddPerDrawBlock(vulkan, {}, kVertexStageBit);
        break;
    case BuiltinShaderKind::kGUITexture:
    {
        const std::uint32_t channels =
            ChannelBit(kChannelPosition) | ChannelBit(kChannelColor) | ChannelBit(kChannelTexCoord0);
        out.glVertex = GLRecord(kGUITextureGLSL, channels);
        encoded = VulkanProgramData(Stage(kGUITextureVertSpirv), Stage(kGUITextureFragSpirv), vulkan.code);
        vulkan.sourceMask = channels;
        vulkan.bindings = {{kChannelPosition, kFirstInputTarget},
                           {kChannelColor, kFirstInputTarget + 1},
                           {kChannelTexCoord0, kFirstInputTarget + 2}};
        AddPerDrawBlock(vulkan, {}, kVertexStageBit);
        AddMainTexture(vulkan);
        break;
    }
    case BuiltinShaderKind::kBlitCopy:
    {
        const std::uint32_t channels = ChannelBit(kChannelPosition) | ChannelBit(kChannelTexCoord0);
        out.glVertex = GLRecord(kBlitCopyGLSL, channels);
        encoded = VulkanProgramData(Stage(kBlitCopyVertSpirv), Stage(kBlitCopyFragSpirv), vulkan.code);
        vulkan.sourceMask = channels;
        vulkan.bindings = {{kChannelPosition, kFirstInputTarget}, {kChannelTexCoord0, kFirstInputTarget + 1}};
        AddPerDrawBlock(vulkan, {"_Color"}, kVertexStageBit | kFragmentStageBit);
        AddMainTexture(vulkan);
        break;
    }
    case BuiltinShaderKind::kConvertTexture:
    {
        const std::uint32_t channels = ChannelBit(kChannelPosition) | ChannelBit(kChannelTexCoord0);
        out.glVertex = GLRecord(kConvertTextureGLSL, channels);
        encoded = VulkanProgramData(Stage(kConvertTextureVertSpirv), Stage(kConvertTextureFragSpirv), vulkan.code);
        vulkan.sourceMask = channels;
        vulkan.bindings = {{kChannelPosition, kFirstInputTarget}, {kChannelTexCoord0, kFirstInputTarget + 1}};
        AddPerDrawBlock(vulkan, {"_faceIndex"}, kVertexStageBit | kFragmentStageBit);
        vulkan.blocks[1].members.back().dimension = 1; // a float
        AddMainTexture(vulkan, kTextureDimensionCube);
        break;
    }
    }
    if (kind == BuiltinShaderKind::kLit)
        for (BinaryProgramRecord* record : {&out.glVertex, &out.glFragment, &out.vulkanVertex, &out.vulkanFragment})
            record->keywords = {"DIRECTIONAL"};
    return encoded;
}
