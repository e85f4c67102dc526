#pragma once
// Vector operations shared by the engine and scripts: orthonormalisation, a perpendicular unit
// vector, moving and rotating towards a target, vector slerp and a normalisation that stays
// exact for very large and very small vectors. Lengths at or below the shared vector epsilon
// count as zero and take the documented fallbacks.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// A unit vector perpendicular to the unit vector n.
void OrthogonalVector(Vector3f& out, const Vector3f& n);
// u normalised ((1, 0, 0) when zero); v made perpendicular to u and normalised.
void OrthoNormalize(Vector3f& u, Vector3f& v);
// As above, and w made perpendicular to both and normalised (u x v when it lies in their plane).
void OrthoNormalize(Vector3f& u, Vector3f& v, Vector3f& w);
// The three-vector form without degeneracy handling: zero lengths give non-finite components.
void OrthoNormalizeFast(Vector3f& u, Vector3f& v, Vector3f& w);
// The guarded three-vector form on the vectors at float offsets 0, 9 and 18 of one record.
void OrthoNormalizeStrided(float* record);

void MoveTowards(Vector3f& out, const Vector3f& current, const Vector3f& target, float maxDistanceDelta);
void RotateTowards(Vector3f& out, const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                   float maxMagnitudeDelta);
// Spherical interpolation of direction and linear interpolation of length; t is not clamped.
void Slerp(Vector3f& out, const Vector3f& a, const Vector3f& b, float t);

// Unit vector of v, (0, 1, 0) when v is zero (components at or below epsilon count as zero).
void NormalizeRobust(Vector3f& out, const Vector3f& v);
// As above, and 1 / |v| (0 for a zero vector).
void NormalizeRobust(Vector3f& out, const Vector3f& v, float& invLength);

bool CompareApproximately(const Vector4f& a, const Vector4f& b, float epsilon);
