#include "Runtime/Math/CubemapFaces.h"

namespace
{
// The float nearest the square root of one half.
constexpr float s = 0.70710677f;
// The twelve plane normals; each lies between two neighbouring face axes.
constexpr Vector3f kPlaneNormals[12] = {{s, s, 0},  {s, -s, 0},  {s, 0, s},  {s, 0, -s}, {-s, s, 0},  {-s, -s, 0},
                                    {-s, 0, s}, {-s, 0, -s}, {0, s, s},  {0, s, -s}, {0, -s, s},  {0, -s, -s}};
} // namespace

const Vector3f kCubemapFaceBasisRows[kCubemapFaceCount][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};

const Vector3f kCubemapFacePlaneNormals[kCubemapFaceCount][4] = {
    {kPlaneNormals[0], kPlaneNormals[1], kPlaneNormals[2], kPlaneNormals[3]},
    {kPlaneNormals[4], kPlaneNormals[5], kPlaneNormals[6], kPlaneNormals[7]},
    {kPlaneNormals[0], kPlaneNormals[4], kPlaneNormals[8], kPlaneNormals[9]},
    {kPlaneNormals[1], kPlaneNormals[5], kPlaneNormals[10], kPlaneNormals[11]},
    {kPlaneNormals[2], kPlaneNormals[6], kPlaneNormals[8], kPlaneNormals[10]},
    {kPlaneNormals[3], kPlaneNormals[7], kPlaneNormals[9], kPlaneNormals[11]}};
