#pragma once
// Cube-map geometry and edge fix-up on six float face images (+X, -X, +Y, -Y, +Z, -Z): the
// direction a texel looks along, the texel a direction hits, a texel's solid angle, and the
// fix-up that makes the borders of neighbouring faces agree. Texel (x, y) has x the column from
// the left and y the row from the top; sides are 0 left, 1 right, 2 top, 3 bottom. No state; any
// thread, each call on its own images.

#include "Runtime/Math/Vector3.h"

// One face: width x height texels of channelCount floats, row-major, x fastest.
struct CubeFaceImage
{
    int width = 0;
    int height = 0;
    int channelCount = 0;
    float* data = nullptr;
};

// How texel directions are bent towards the edges and which post-processing the fix-up does:
// 1-4 pull or average the edges (2 and 4 with a smooth falloff); 5-7 only change directions.
enum CubemapFixupMode
{
    kCubemapFixupNone = 0,
    kCubemapFixupLinearPull = 1,
    kCubemapFixupSmoothPull = 2,
    kCubemapFixupLinearAverage = 3,
    kCubemapFixupSmoothAverage = 4,
    kCubemapFixupBend = 5,
    kCubemapFixupWarp = 6,
    kCubemapFixupStretch = 7,
};

// The face across a side (0 left, 1 right, 2 top, 3 bottom) of a face, and the side of it that
// touches; reversed when the two sides run in opposite directions.
struct CubeFaceNeighbour
{
    int face;
    int side;
    bool reversed;
};
CubeFaceNeighbour GetCubeFaceNeighbour(int face, int side);

// The unit direction through texel (x, y) of a face of size x size texels.
Vector3f TexelToDirection(int face, int size, int fixupMode, float x, float y);
// The face of direction's largest component and the texel it hits on the size x size grid.
void DirectionToTexel(const Vector3f& direction, int size, int& face, int& x, int& y);
// The solid angle texel (x, y) of a size x size face covers; the six faces' texels sum to 4 pi.
float TexelSolidAngle(int size, int x, int y);
// from turned towards to by t of the angle between them (beyond for t > 1).
Vector3f SlerpDirection(const Vector3f& from, const Vector3f& to, float t);

// Makes neighbouring faces agree along their shared edges and corners, fading the change over
// width texels into each face (modes 1-4); a 1 x 1 cube becomes the mean of its six texels under
// any mode 1-7. The six faces must be square, of face 0's size and channel count.
void CubemapEdgeFixup(CubeFaceImage (&cube)[6], int fixupMode, int width);
