#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kMaxReportedErrors = 11;
// The count the notice names once the reports stop.
constexpr int kReportedErrorNotice = 10;

struct GLErrorName
{
    GLenum code;
    const char* text;
};

constexpr GLErrorName kGLErrorNames[] = {
    {GL_NO_ERROR, "GL_NO_ERROR: No error occurred"},
    {GL_INVALID_ENUM, "GL_INVALID_ENUM: enum argument out of range"},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE: Numeric argument out of range"},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION: Operation illegal in current state"},
    {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow"},
    {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow"},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY: Not enough memory left to execute command"},
    {GL_INVALID_FRAMEBUFFER_OPERATION,
     "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command"},
};
} // namespace

const char* GetGLErrorText(unsigned int error)
{
    for (const GLErrorName& name : kGLErrorNames)
        if (name.code == error)
            return name.text;
    return "Unknown error";
}

void ReportGLError(const char* context, const char* text, const char* file, int line)
{
    const core::string message = context != nullptr ? FormatString("%s: %s", context, text) : core::string(text);
    ReportLogMessage(message.c_str(), 0, file, line, kLogModeAssert, 0, 0, 0);
}

bool CheckGLErrors(CallLayerGLES& layer, const char* context, const char* file, int line)
{
    if (layer.gl.glGetError == nullptr)
        return true;
    GLenum error = layer.gl.glGetError();
    if (error == GL_NO_ERROR)
        return true;
    for (int reported = 1;; ++reported)
    {
        ReportGLError(context, GetGLErrorText(error), file, line);
        if (reported == kMaxReportedErrors)
        {
            LogPrintf("GLES: error count exceeds %i, stop reporting errors\n", kReportedErrorNotice);
            return false;
        }
        error = layer.gl.glGetError();
        if (error == GL_NO_ERROR)
            return false;
    }
}

void CheckCurrentGLContext(CallLayerGLES& layer, const char* context, const char* file, int line)
{
    layer.RecordCallSite(context, file, line);
    if (GetCurrentGLContext() == kNoGLContext)
        ReportGLError(context, "no current context", file, line);
}
