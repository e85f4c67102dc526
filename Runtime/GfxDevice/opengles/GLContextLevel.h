#pragma once
// The OpenGL versions the OpenGL device supports, numbered as context levels: 1 to 4 are the
// OpenGL ES levels (2.0, 3.0, 3.1 and 3.1 with the extension pack), 5 to 12 the desktop core
// profiles 3.2 to 4.5. 0 is no level. The lookups and the level the device was initialised with,
// which the platform's context creation reads.

enum GLContextLevel : int
{
    kGLContextLevelNone = 0,
    kGLContextLevelES20 = 1,
    kGLContextLevelES30 = 2,
    kGLContextLevelES31 = 3,
    kGLContextLevelES31AEP = 4,
    kGLContextLevelCore32 = 5,
    kGLContextLevelCore33 = 6,
    kGLContextLevelCore40 = 7,
    kGLContextLevelCore41 = 8,
    kGLContextLevelCore42 = 9,
    kGLContextLevelCore43 = 10,
    kGLContextLevelCore44 = 11,
    kGLContextLevelCore45 = 12,
    kGLContextLevelFirstDesktop = kGLContextLevelCore32,
    kGLContextLevelLast = kGLContextLevelCore45,
};

// The (major, minor) version of a level 1 to 12; false, outputs untouched, for any other value.
bool GLContextLevelToVersion(int level, int* major, int* minor);
// The level of a version among the desktop levels 5 to 12, or among the embedded levels 1 to 4;
// the lowest matching level, 0 when none matches.
int GLVersionToContextLevel(int major, int minor, bool embedded);
bool IsGLESContextLevel(int level);
// The renderer kind of a level: 8 for 1, 11 for 2 to 4, 17 for 5 to 12; -1 for any other value.
int GLRendererForContextLevel(int level);
// The level a renderer kind starts from when none is forced: 1 for 8, 4 for 11, 12 for 17.
int GLDefaultContextLevelForRenderer(int renderer);
// " <OpenGL ES 3.0>", " <OpenGL 4.5>", and " <OpenGL>" for level 0 or an unknown value; with
// -force-clamped on the command line the levels' names end in " (no extensions)".
const char* GetGLContextLevelName(int level);

// The level the OpenGL device was last initialised with (0 before), kept for the platform's
// context creation.
int GetGLDeviceContextLevel();
void SetGLDeviceContextLevel(int level);
