#pragma once
// The six faces of a cube map, in the device's face order +X, -X, +Y, -Y, +Z, -Z: the rows of the
// view rotation that looks through each face, and the normals of the four planes that bound the
// face's 90-degree pyramid from the cube's centre (each plane passes through the centre and faces
// into the pyramid). Constant data shared by the code that renders or culls per face.

#include "Runtime/Math/Vector3.h"

constexpr int kCubemapFaceCount = 6;

// kCubemapFaceBasisRows[face][row]: rows 0, 1 and 2 of the face's view rotation.
extern const Vector3f kCubemapFaceBasisRows[kCubemapFaceCount][3];
// kCubemapFacePlaneNormals[face][k]: the unit normals of the face's four bounding planes.
extern const Vector3f kCubemapFacePlaneNormals[kCubemapFaceCount][4];
