#include "Runtime/GfxDevice/opengles/GLPixelConversion.h"

#include <atomic>

namespace
{
std::atomic<GLPixelConversionFunction> s_Conversion{nullptr};
} // namespace

void SetGLPixelConversion(GLPixelConversionFunction function)
{
    s_Conversion.store(function, std::memory_order_release);
}

GLPixelConversionFunction GetGLPixelConversion()
{
    return s_Conversion.load(std::memory_order_acquire);
}
