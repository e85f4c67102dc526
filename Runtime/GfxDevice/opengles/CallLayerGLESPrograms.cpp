// The call layer's shader and program objects: compiling, linking, their checks with the driver's
// log, and deletion.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct ShaderStageInfo
{
    GLenum type;
    const char* name;
};

constexpr ShaderStageInfo kShaderStages[kGLShaderStageCount] = {
    {GL_VERTEX_SHADER, "vertex shader"},
    {GL_TESS_CONTROL_SHADER, "tessellation control shader"},
    {GL_TESS_EVALUATION_SHADER, "tessellation evaluation shader"},
    {GL_GEOMETRY_SHADER, "geometry evaluation shader"},
    {GL_FRAGMENT_SHADER, "fragment evaluation shader"},
    {GL_COMPUTE_SHADER, "compute evaluation shader"},
};

const char* StageNameOfType(GLint type)
{
    for (const ShaderStageInfo& stage : kShaderStages)
    {
        if (static_cast<GLint>(stage.type) == type)
            return stage.name;
    }
    return "unknown shader";
}

bool IsObjectName(GLuint name)
{
    return name != 0 && name != kInvalidGLName;
}

// A zeroed buffer one byte longer than GL says, so the text always ends.
dynamic_array<char> ZeroedText(GLint length)
{
    return dynamic_array<char>(static_cast<size_t>(length) + 1, '\0', kMemGfxDevice);
}

void ReportProgramLog(const GLEntryPointTable& gl, GLuint program)
{
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        dynamic_array<char> log = ZeroedText(length);
        gl.glGetProgramInfoLog(program, length, nullptr, log.data());
        ErrorString(FormatString("-------- GLSL link error: %s\n\n", log.data()).c_str());
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
}
} // namespace

GLuint CallLayerGLES::CompileShader(GLShaderStage stage, const char* source)
{
    if (stage < 0 || stage >= kGLShaderStageCount || source == nullptr)
        return 0;
    const GLuint shader = gl.glCreateShader(kShaderStages[stage].type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

bool CallLayerGLES::CheckShader(GLuint& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength <= 0)
        ErrorString("GLSL compilation failed, no infolog provided");
    else
    {
        dynamic_array<char> log = ZeroedText(logLength);
        gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            dynamic_array<char> source = ZeroedText(sourceLength);
            gl.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            LogPrintf("-------- Shader compilation failed\n");
            LogPrintLongText(source.data(), -1);
            LogPrintf("-------- failed compiling:\n");
            LogPrintLongText(StageNameOfType(type), -1);
        }
        LogPrintf("%s\n", log.data());
    }
    DeleteShader(shader);
    return false;
}

void CallLayerGLES::DeleteShader(GLuint& shader)
{
    if (!IsObjectName(shader))
        return;
    gl.glDeleteShader(shader);
    shader = kInvalidGLName;
}

GLuint CallLayerGLES::CreateProgram()
{
    return gl.glCreateProgram();
}

GLuint CallLayerGLES::CreateProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry,
                                    GLuint fragment)
{
    const GLuint program = gl.glCreateProgram();
    for (GLuint shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
    {
        if (IsObjectName(shader))
            gl.glAttachShader(program, shader);
    }
    return program;
}

void CallLayerGLES::LinkProgram(GLuint program)
{
    gl.glLinkProgram(program);
}

bool CallLayerGLES::CheckProgram(GLuint& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    ReportProgramLog(gl, program);
    DeleteProgram(program);
    return false;
}

void CallLayerGLES::DeleteProgram(GLuint& program)
{
    if (!IsObjectName(program))
        return;
    if (program == m_Program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kInvalidGLName;
}
