#include "Runtime/GfxDevice/opengles/GLContextRestore.h"

#include <atomic>

namespace
{
std::atomic<GLContextRestoreHook> s_Hook{nullptr};
}

void SetGLContextRestoreHook(GLContextRestoreHook hook)
{
    s_Hook.store(hook, std::memory_order_release);
}

bool RestoreGLContext(bool& recreated)
{
    recreated = false;
    const GLContextRestoreHook hook = s_Hook.load(std::memory_order_acquire);
    return hook == nullptr || hook(recreated);
}
