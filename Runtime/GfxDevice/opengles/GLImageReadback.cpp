#include "Runtime/GfxDevice/opengles/GLImageReadback.h"

#include <atomic>

namespace
{
std::atomic<GLImageReadbackWriter> s_Writer{nullptr};
} // namespace

void SetGLImageReadbackWriter(GLImageReadbackWriter writer)
{
    s_Writer.store(writer);
}

GLImageReadbackWriter GetGLImageReadbackWriter()
{
    return s_Writer.load();
}
