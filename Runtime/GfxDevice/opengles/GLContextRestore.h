#pragma once
// How the OpenGL device learns whether a lost context can be used again. A platform that can lose
// its context installs the hook: it restores the context when it can and tells whether it is
// usable and whether it is a new context whose GL objects are gone. Without a hook the context is
// never lost (the Linux platform's case): usable, not recreated.

using GLContextRestoreHook = bool (*)(bool& recreated);

void SetGLContextRestoreHook(GLContextRestoreHook hook);
// True when the context is usable; recreated tells whether it is a new one.
bool RestoreGLContext(bool& recreated);
