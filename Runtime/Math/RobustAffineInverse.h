#pragma once
// Inverse of an affine matrix that never fails: a singular 3x3 part is inverted as its
// pseudo-inverse (what it flattens stays flat, the rest is undone), a part of zero size gives a
// zero 3x3 part and translation. Row 3 of the input is not read; that of the result is (0, 0, 0, 1).

#include "Runtime/Math/Matrix4x4.h"

Matrix4x4f InvertAffineRobust(const Matrix4x4f& m);
