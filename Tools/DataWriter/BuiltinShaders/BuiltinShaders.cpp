#include "Tools/DataWriter/BuiltinShaders/BuiltinShaders.h"

#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/DataWriter/BuiltinShaders/BuiltinShaderPrograms.h"

namespace
{
// Blob entries, the same in every platform's block.
constexpr std::uint32_t kVertexEntry = 0;
constexpr std::uint32_t kFragmentEntry = 1;
constexpr std::int32_t kVertexSlot = 1;
constexpr std::int32_t kFragmentSlot = 2;
// Render-state codes.
constexpr float kCompareLessEqual = 4.0f;
constexpr float kCompareAlways = 8.0f;
constexpr float kCullBack = 2.0f;
constexpr float kCullOff = 0.0f;
constexpr float kStencilReplace = 2.0f;
constexpr float kBlendSrcAlpha = 5.0f;
constexpr float kBlendOneMinusSrcAlpha = 10.0f;
constexpr int kClearPassCount = 8;
constexpr int kClearColorFlag = 1;
constexpr int kClearDepthFlag = 2;
constexpr int kClearStencilFlag = 4;
constexpr int kTexDimCubeValue = 4;

// A variant whose code is the blob entry of the running device's block.
SerializedSubProgram Variant(std::uint32_t entry, const std::vector<std::string>& keywords)
{
    SerializedSubProgram subProgram;
    subProgram.m_BlobIndex = entry;
    for (const std::string& keyword : keywords)
        subProgram.m_KeywordSet.Enable(RegisterShaderKeyword(core::string(keyword.c_str())));
    return subProgram;
}

SerializedPass Pass(const char* lightMode, const std::vector<std::string>& keywords)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_ProgramMask = (1 << kVertexSlot) | (1 << kFragmentSlot);
    pass.m_Programs[kVertexSlot].m_SubPrograms.push_back(Variant(kVertexEntry, keywords));
    pass.m_Programs[kFragmentSlot].m_SubPrograms.push_back(Variant(kFragmentEntry, keywords));
    SerializedShaderState& state = pass.m_State;
    state.zWrite.val = 1.0f;
    state.zTest.val = kCompareLessEqual;
    state.culling.val = kCullBack;
    dynamic_array<ShaderTagText> tags(kMemTempAlloc);
    tags.push_back(ShaderTagText(core::string("LIGHTMODE"), core::string(lightMode)));
    AddShaderTagTexts(tags, state.m_Tags.tags);
    return pass;
}

// A pass over whatever the target holds: no culling, no depth test or write; blended by the source
// alpha when asked.
SerializedPass OverlayPass(bool alphaBlended)
{
    SerializedPass pass = Pass("ALWAYS", {});
    SerializedShaderState& state = pass.m_State;
    state.culling.val = kCullOff;
    state.zTest.val = kCompareAlways;
    state.zWrite.val = 0.0f;
    if (alphaBlended)
    {
        state.rtBlend[0].srcBlend.val = kBlendSrcAlpha;
        state.rtBlend[0].destBlend.val = kBlendOneMinusSrcAlpha;
        state.rtBlend[0].srcBlendAlpha.val = kBlendSrcAlpha;
        state.rtBlend[0].destBlendAlpha.val = kBlendOneMinusSrcAlpha;
    }
    return pass;
}

// The clear pass of one combination of clear flags: what it clears it writes, always, over
// everything (no culling, no depth test).
SerializedPass ClearPass(int flags)
{
    SerializedPass pass = OverlayPass(false);
    SerializedShaderState& state = pass.m_State;
    state.zWrite.val = (flags & kClearDepthFlag) != 0 ? 1.0f : 0.0f;
    state.rtBlend[0].colMask.val = (flags & kClearColorFlag) != 0 ? 15.0f : 0.0f;
    if ((flags & kClearStencilFlag) != 0)
    {
        state.stencilOp.comp.val = kCompareAlways;
        state.stencilOp.pass.val = kStencilReplace;
        state.stencilReadMask.val = 255.0f;
        state.stencilWriteMask.val = 255.0f;
    }
    return pass;
}

// "_MainTex" of the dimension given, white when the material sets none.
void AddMainTextureProperty(SerializedShader& form, int dimension = 2)
{
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Description = "Texture";
    texture.m_Type = kSerializedPropTexture;
    texture.m_DefTexture.m_DefaultName = "white";
    texture.m_DefTexture.m_TexDim = dimension;
    form.m_PropInfo.m_Props.push_back(texture);
}

void AddColorProperty(SerializedShader& form, float r, float g, float b)
{
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Color";
    color.m_Type = kSerializedPropColor;
    color.m_DefValue[0] = r;
    color.m_DefValue[1] = g;
    color.m_DefValue[2] = b;
    color.m_DefValue[3] = 1.0f;
    form.m_PropInfo.m_Props.push_back(color);
}

void FillForm(SerializedShader& form, BuiltinShaderKind kind)
{
    form.m_Name = GetBuiltinShaderName(kind);
    SerializedSubShader subShader;
    subShader.m_LOD = 100;
    dynamic_array<ShaderTagText> tags(kMemTempAlloc);
    tags.push_back(ShaderTagText(core::string("RenderType"), core::string("Opaque")));
    AddShaderTagTexts(tags, subShader.m_Tags.tags);
    switch (kind)
    {
    case BuiltinShaderKind::kUnlit:
        AddColorProperty(form, 1.0f, 1.0f, 1.0f);
        subShader.m_Passes.push_back(Pass("ALWAYS", {}));
        break;
    case BuiltinShaderKind::kLit:
        AddColorProperty(form, 1.0f, 1.0f, 1.0f);
        subShader.m_Passes.push_back(Pass("FORWARDBASE", {"DIRECTIONAL"}));
        break;
    case BuiltinShaderKind::kError:
        AddColorProperty(form, 1.0f, 0.0f, 1.0f);
        subShader.m_Passes.push_back(Pass("ALWAYS", {}));
        break;
    case BuiltinShaderKind::kClear:
        for (int flags = 0; flags < kClearPassCount; ++flags)
            subShader.m_Passes.push_back(ClearPass(flags));
        break;
    case BuiltinShaderKind::kGUITexture:
        AddMainTextureProperty(form);
        subShader.m_Passes.push_back(OverlayPass(true));
        break;
    case BuiltinShaderKind::kBlitCopy:
        AddMainTextureProperty(form);
        AddColorProperty(form, 1.0f, 1.0f, 1.0f);
        subShader.m_Passes.push_back(OverlayPass(false));
        break;
    case BuiltinShaderKind::kConvertTexture:
        AddMainTextureProperty(form, kTexDimCubeValue);
        subShader.m_Passes.push_back(OverlayPass(false));
        break;
    }
    form.m_SubShaders.push_back(subShader);
}
} // namespace

const char* GetBuiltinShaderName(BuiltinShaderKind kind)
{
    switch (kind)
    {
    case BuiltinShaderKind::kUnlit:
        return "Hidden/Moxel Unlit";
    case BuiltinShaderKind::kLit:
        return "Hidden/Moxel Lit";
    case BuiltinShaderKind::kError:
        return "Hidden/InternalErrorShader";
    case BuiltinShaderKind::kClear:
        return "Hidden/InternalClear";
    case BuiltinShaderKind::kGUITexture:
        return "Hidden/Internal-GUITexture";
    case BuiltinShaderKind::kBlitCopy:
        return "Hidden/BlitCopy";
    case BuiltinShaderKind::kConvertTexture:
        return "Hidden/ConvertTexture";
    }
    return "";
}

bool FillBuiltinShader(Shader& shader, BuiltinShaderKind kind)
{
    SerializedShader* form = shader.GetParsedForm();
    BuiltinPrograms programs;
    if (form == nullptr || !MakeBuiltinPrograms(kind, programs))
        return false;
    FillForm(*form, kind);
    CompressedShaderBlob blob;
    if (!CompressShaderBlob({{kOpenGLCorePlatform, WriteShaderBlobBlock({programs.glVertex, programs.glFragment})},
                             {kVulkanPlatform,
                              WriteShaderBlobBlock({programs.vulkanVertex, programs.vulkanFragment})}},
                            blob))
        return false;
    shader.SetCompressedBlob(std::move(blob));
    shader.SetNeedsParsing();
    return true;
}
