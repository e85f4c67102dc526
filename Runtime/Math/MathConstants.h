#pragma once
// Constants shared by the math routines: pi in single precision and the one vector epsilon that
// the identity test, the look rotation, orthonormalisation and the vector operations all use.

constexpr float kPI = 3.14159265358979323846f;
constexpr float kVectorEpsilon = 1e-5f;
