#pragma once
// Areas of triangles and boxes, in the plane and in space, their screen areas seen through a
// perspective camera at the origin, a view-dependent triangle weight, and the clip of a convex
// polygon by a plane with a tolerance band. Box corners are in the bit order of the box corner
// list (bit 0: +x side, bit 1: +y side, bit 2: +z side). Two-dimensional formulas read x and y.
// Single precision, pure functions.

#include <cstdint>

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// Half the signed loop sum: negative for a counter-clockwise triangle, positive for a clockwise one.
float TriangleSignedArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c);
float TriangleSignedArea2DFromVector3(const Vector3f& a, const Vector3f& b, const Vector3f& c);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Summed absolute area of the six faces projected onto xy.
float ProjectedBoxArea(const Vector3f corners[8]);
// The box's projected area after scaling each corner's x and y by its perspective factor.
float ProjectedBoxScreenArea(const Vector3f corners[8], float fovDegrees, float nearPlane, float farPlane,
                             float scale);
// As above with the factor c / (|corner| * a + b), from precomputed a, b and c.
float ProjectedBoxScreenAreaWithFactors(const Vector3f corners[8], float a, float b, float c);
float ProjectedTriangleScreenArea(const Vector3f corners[3], float fovDegrees, float nearPlane,
                                  float farPlane, float scale);
float ProjectedTriangleScreenAreaWithFactors(const Vector3f corners[3], float a, float b, float c);
// Triangle area weighted by how squarely it faces viewPoint and how far it is from it.
float TriangleViewWeight(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& viewPoint,
                         float fovDegrees, float factor1, float factor2);

// Keeps the side the normal points to; points within 0.001 of the plane stay and never produce
// crossings. sides receives count entries (+1, -1 or 0); out must hold 2 * count points. Returns
// the number of points written.
int ClipPolygonByPlaneWithSides(int count, const Vector3f* in, const Plane& plane, int8_t* sides,
                                Vector3f* out);
