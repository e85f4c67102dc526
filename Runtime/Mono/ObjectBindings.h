#pragma once
// The internal calls of MoxelEngine.Object, the managed face of every engine object: its name and
// hide flags, copying (Instantiate), destruction now or later, surviving scene loads, the searches
// by type, its text form, and the main-thread assertion.

void RegisterObjectBindings();
