#pragma once
// Sign alignment of a rotation kept as four float curves, one per quaternion component. The
// tangent rules of single curves are members of AnimationCurveTpl.

#include "Runtime/Math/AnimationCurve.h"

// Flips the rotations stored at each key index so that neighbouring keys take the short way (the
// first key is compared with the last), then smooths every key of the four curves. Does nothing
// unless all four curves exist and hold the same, non-zero number of keys.
void AlignQuaternionComponentCurves(AnimationCurve* x, AnimationCurve* y, AnimationCurve* z,
                                    AnimationCurve* w);
