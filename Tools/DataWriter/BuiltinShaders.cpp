#include "Tools/DataWriter/BuiltinShaders.h"

#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// The OpenGL core program type the device reflects and links from one combined text.
constexpr int kGLCoreProgramType = 6;

// One variant of the OpenGL type. Its code travels in the program blob, which this writer does
// not write yet: the variant is stored without code and makes an empty program.
SerializedSubProgram Variant()
{
    SerializedSubProgram subProgram;
    subProgram.m_GpuProgramType = kGLCoreProgramType;
    return subProgram;
}

SerializedPass UnlitPass(bool depthWrite)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_ProgramMask = 0x6;
    pass.m_Programs[1].m_SubPrograms.push_back(Variant());
    pass.m_Programs[2].m_SubPrograms.push_back(Variant());
    SerializedShaderState& state = pass.m_State;
    state.zWrite.val = depthWrite ? 1.0f : 0.0f;
    state.zTest.val = depthWrite ? 4.0f : 8.0f; // less-equal, or always for a clear
    state.culling.val = 0.0f;
    dynamic_array<ShaderTagText> tags(kMemTempAlloc);
    tags.push_back(ShaderTagText(core::string("LIGHTMODE"), core::string("ALWAYS")));
    AddShaderTagTexts(tags, state.m_Tags.tags);
    return pass;
}

void FillForm(SerializedShader& form, const char* name, bool depthWrite, float r, float g, float b)
{
    form.m_Name = name;
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Color";
    color.m_Type = kSerializedPropColor;
    color.m_DefValue[0] = r;
    color.m_DefValue[1] = g;
    color.m_DefValue[2] = b;
    color.m_DefValue[3] = 1.0f;
    form.m_PropInfo.m_Props.push_back(color);
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(UnlitPass(depthWrite));
    form.m_SubShaders.push_back(subShader);
}
} // namespace

void FillErrorShaderForm(SerializedShader& form)
{
    FillForm(form, "Hidden/InternalErrorShader", true, 1.0f, 0.0f, 1.0f);
}

void FillClearShaderForm(SerializedShader& form)
{
    FillForm(form, "Hidden/InternalClear", false, 0.0f, 0.0f, 0.0f);
}
