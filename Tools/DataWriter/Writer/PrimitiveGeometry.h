#pragma once
// The geometry of the built-in primitive meshes: a unit cube, a sphere of diameter 1, a capsule
// and a cylinder of diameter 1 and height 2, a 10 x 10 plane facing up and a 1 x 1 quad facing
// the -z axis, all centred on the origin. Front faces wind clockwise seen from the side their
// normals point to (the engine's left-handed convention). Positions, normals and texture
// coordinates are per vertex; hard edges (cube sides, cylinder caps) have vertices of their own.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct PrimitiveGeometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<std::uint16_t> indices; // triangle list
};

enum class PrimitiveShape
{
    kSphere,
    kCapsule,
    kCylinder,
    kCube,
    kPlane,
    kQuad,
};

PrimitiveGeometry BuildPrimitiveGeometry(PrimitiveShape shape);
