#include "Runtime/GfxDevice/opengles/GLContextLevel.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
struct LevelVersion
{
    int major;
    int minor;
    const char* name;
    const char* clampedName; // with -force-clamped
};

// Indexed by level; entry 0 is no level.
constexpr LevelVersion kLevelVersions[] = {
    {0, 0, " <OpenGL>", " <OpenGL>"},
    {2, 0, " <OpenGL ES 2.0>", " <OpenGL ES 2.0 (no extensions)>"},
    {3, 0, " <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>"},
    {3, 1, " <OpenGL ES 3.1>", " <OpenGL ES 3.1 (no extensions)>"},
    {3, 1, " <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>"},
    {3, 2, " <OpenGL 3.2>", " <OpenGL 3.2 (no extensions)>"},
    {3, 3, " <OpenGL 3.3>", " <OpenGL 3.3 (no extensions)>"},
    {4, 0, " <OpenGL 4.0>", " <OpenGL 4.0 (no extensions)>"},
    {4, 1, " <OpenGL 4.1>", " <OpenGL 4.1 (no extensions)>"},
    {4, 2, " <OpenGL 4.2>", " <OpenGL 4.2 (no extensions)>"},
    {4, 3, " <OpenGL 4.3>", " <OpenGL 4.3 (no extensions)>"},
    {4, 4, " <OpenGL 4.4>", " <OpenGL 4.4 (no extensions)>"},
    {4, 5, " <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>"},
};
static_assert(sizeof(kLevelVersions) / sizeof(kLevelVersions[0]) == kGLContextLevelLast + 1,
              "one entry per context level");

int s_DeviceContextLevel = kGLContextLevelNone;
} // namespace

bool GLContextLevelToVersion(int level, int* major, int* minor)
{
    if (level < kGLContextLevelES20 || level > kGLContextLevelLast)
        return false;
    *major = kLevelVersions[level].major;
    *minor = kLevelVersions[level].minor;
    return true;
}

int GLVersionToContextLevel(int major, int minor, bool embedded)
{
    const int first = embedded ? kGLContextLevelES20 : kGLContextLevelFirstDesktop;
    const int last = embedded ? kGLContextLevelES31AEP : kGLContextLevelLast;
    for (int level = first; level <= last; ++level)
    {
        if (kLevelVersions[level].major == major && kLevelVersions[level].minor == minor)
            return level;
    }
    return kGLContextLevelNone;
}

bool IsGLESContextLevel(int level)
{
    return level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
}

int GLRendererForContextLevel(int level)
{
    if (level == kGLContextLevelES20)
        return kGfxRendererOpenGLES20;
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP)
        return kGfxRendererOpenGLES3x;
    if (level >= kGLContextLevelFirstDesktop && level <= kGLContextLevelLast)
        return kGfxRendererOpenGLCore;
    return -1;
}

int GLDefaultContextLevelForRenderer(int renderer)
{
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
        return kGLContextLevelES20;
    case kGfxRendererOpenGLES3x:
        return kGLContextLevelES31AEP;
    case kGfxRendererOpenGLCore:
        return kGLContextLevelCore45;
    default:
        return kGLContextLevelNone;
    }
}

const char* GetGLContextLevelName(int level)
{
    if (level <= kGLContextLevelNone || level > kGLContextLevelLast)
        return kLevelVersions[kGLContextLevelNone].name;
    return HasCommandLineArgument(core::string("force-clamped")) ? kLevelVersions[level].clampedName
                                                                 : kLevelVersions[level].name;
}

int GetGLDeviceContextLevel()
{
    return s_DeviceContextLevel;
}

void SetGLDeviceContextLevel(int level)
{
    s_DeviceContextLevel = level;
}
