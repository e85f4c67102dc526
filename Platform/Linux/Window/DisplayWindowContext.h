#pragma once
// The windows and contexts the OpenGL device opens on secondary displays, on demand: a desktop
// full-screen window centred on the display at its rendering size, with a context at the requested
// level that shares the current context's objects. The display list (DisplayList.h) says which
// displays exist. On the thread that owns the device's contexts.
//
// InstallGLDisplayServices hands the OpenGL device these windows and the display list
// (DisplaySetGLES.h); call once after SDL started, before a device exists.

void InstallGLDisplayServices();
