#include "Runtime/Graphics/Textures/CubemapGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
struct FaceBasis
{
    Vector3f u, v, n;
};

// Right axis, down axis and normal of every face.
const FaceBasis kFaceBases[6] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

enum Side
{
    kLeft = 0,
    kRight = 1,
    kTop = 2,
    kBottom = 3,
};

struct Neighbour
{
    int face;
    int side;
};

// The face across each side (left, right, top, bottom) and the side of it that touches.
const Neighbour kNeighbours[6][4] = {
    {{4, kRight}, {5, kLeft}, {2, kRight}, {3, kRight}}, {{5, kRight}, {4, kLeft}, {2, kLeft}, {3, kLeft}},
    {{1, kTop}, {0, kTop}, {5, kTop}, {4, kTop}},        {{1, kBottom}, {0, kBottom}, {4, kBottom}, {5, kBottom}},
    {{1, kRight}, {0, kLeft}, {2, kBottom}, {3, kTop}},  {{0, kRight}, {1, kLeft}, {2, kTop}, {3, kBottom}},
};

// The cube corner of each face's top-left, top-right, bottom-left and bottom-right texel.
const int kFaceCorners[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};

Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}

Vector3f FaceDirection(int face, float u, float v)
{
    const FaceBasis& b = kFaceBases[face];
    return Vector3f(b.n.x + u * b.u.x + v * b.v.x, b.n.y + u * b.u.y + v * b.v.y, b.n.z + u * b.u.z + v * b.v.z);
}

float* Texel(const CubeFaceImage& face, int x, int y)
{
    return face.data + (static_cast<long>(y) * face.width + x) * face.channelCount;
}

// Texel position along a side (0 = its top or left end) and inward from it by depth.
float* SideTexel(const CubeFaceImage& face, int side, int along, int depth)
{
    const int last = face.width - 1;
    switch (side)
    {
    case kLeft: return Texel(face, depth, along);
    case kRight: return Texel(face, last - depth, along);
    case kTop: return Texel(face, along, depth);
    default: return Texel(face, along, last - depth);
    }
}

void AverageCorners(CubeFaceImage (&cube)[6])
{
    const int last = cube[0].width - 1;
    const int cornerX[4] = {0, last, 0, last};
    const int cornerY[4] = {0, 0, last, last};
    for (int corner = 0; corner < 8; ++corner)
    {
        float* texels[3];
        int found = 0;
        for (int face = 0; face < 6; ++face)
            for (int i = 0; i < 4; ++i)
                if (kFaceCorners[face][i] == corner && found < 3)
                    texels[found++] = Texel(cube[face], cornerX[i], cornerY[i]);
        for (int c = 0; c < cube[0].channelCount; ++c)
        {
            const float mean = (texels[0][c] + texels[1][c] + texels[2][c]) * 0.33333334f;
            for (float* texel : texels)
                texel[c] = mean;
        }
    }
}

void FixupEdge(CubeFaceImage (&cube)[6], int face, int side, int mode, int width)
{
    const int size = cube[0].width;
    const CubeFaceNeighbour other = GetCubeFaceNeighbour(face, side);
    const bool reversed = other.reversed;
    const int reach = std::min(size / 2, width);
    const bool smooth = mode == kCubemapFixupSmoothPull || mode == kCubemapFixupSmoothAverage;
    const bool pull = mode == kCubemapFixupLinearPull || mode == kCubemapFixupSmoothPull;
    for (int along = 1; along <= size - 2; ++along)
    {
        const int otherAlong = reversed ? size - 1 - along : along;
        float* a = SideTexel(cube[face], side, along, 0);
        float* b = SideTexel(cube[other.face], other.side, otherAlong, 0);
        for (int c = 0; c < cube[0].channelCount; ++c)
        {
            const float edgeA = a[c];
            const float edgeB = b[c];
            const float mean = (edgeA + edgeB) * 0.5f;
            a[c] = b[c] = mean;
            for (int k = 1; k < reach; ++k)
            {
                const float linear = static_cast<float>(reach - k) / static_cast<float>(reach);
                const float weight = smooth ? (3.0f - 2.0f * linear) * linear * linear : linear;
                float* innerA = SideTexel(cube[face], side, along, k);
                float* innerB = SideTexel(cube[other.face], other.side, otherAlong, k);
                innerA[c] -= weight * ((pull ? edgeA : innerA[c]) - mean);
                innerB[c] -= weight * ((pull ? edgeB : innerB[c]) - mean);
            }
        }
    }
}
} // namespace

CubeFaceNeighbour GetCubeFaceNeighbour(int face, int side)
{
    const Neighbour& other = kNeighbours[face][side];
    return CubeFaceNeighbour{other.face, other.side, side == other.side || side + other.side == 3};
}

Vector3f SlerpDirection(const Vector3f& from, const Vector3f& to, float t)
{
    const float angle = std::acos(std::clamp(Dot(from, to), -1.0f, 1.0f));
    if (angle == 0.0f)
        return from;
    const float s = std::sin(angle);
    const float a = std::sin((1.0f - t) * angle) / s;
    const float b = std::sin(t * angle) / s;
    return Vector3f(a * from.x + b * to.x, a * from.y + b * to.y, a * from.z + b * to.z);
}

Vector3f TexelToDirection(int face, int size, int fixupMode, float x, float y)
{
    const float fsize = static_cast<float>(size);
    float u = (x + 0.5f) * 2.0f / fsize - 1.0f;
    float v = (y + 0.5f) * 2.0f / fsize - 1.0f;
    if (size >= 2)
    {
        const float edgeStep = 2.0f / (fsize - 1.0f);
        if (fixupMode == kCubemapFixupStretch)
        {
            u = x * edgeStep - 1.0f;
            v = y * edgeStep - 1.0f;
        }
        else if (fixupMode == kCubemapFixupWarp)
        {
            const float a = fsize * fsize / ((fsize - 1.0f) * (fsize - 1.0f) * (fsize - 1.0f));
            u = a * u * u * u + u;
            v = a * v * v * v + v;
        }
        else if (fixupMode == kCubemapFixupBend)
        {
            const float su = u < 0.0f ? -1.0f : 1.0f;
            const float sv = v < 0.0f ? -1.0f : 1.0f;
            const Vector3f corner = Normalized(FaceDirection(face, su, sv));
            const float outer = (fsize - 1.0f) / fsize;
            const Vector3f outerTexel = Normalized(FaceDirection(face, su * outer, sv * outer));
            const float theta = std::acos(std::clamp(Dot(corner, outerTexel), -1.0f, 1.0f));
            const float f = 1.0f - (std::log(std::min(fsize, 128.0f)) / 0.6931472f - 1.0f) / 6.0f;
            const float bend = theta * 0.5f + f * theta * 0.5f;
            const float stretch = std::max(std::fabs(y * edgeStep - 1.0f), std::fabs(x * edgeStep - 1.0f));
            const float turn = stretch * bend;
            const Vector3f d = Normalized(FaceDirection(face, u, v));
            const Vector3f& n = kFaceBases[face].n;
            const float phi = std::acos(std::clamp(Dot(d, n), -1.0f, 1.0f));
            // The centre direction itself has no way to turn.
            return phi > 0.0f ? SlerpDirection(n, d, 1.0f + turn / phi) : d;
        }
    }
    return Normalized(FaceDirection(face, u, v));
}

void DirectionToTexel(const Vector3f& d, int size, int& face, int& x, int& y)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    float major;
    if (ax >= ay && ax >= az)
    {
        face = d.x >= 0.0f ? 0 : 1;
        major = ax;
    }
    else if (ay >= az)
    {
        face = d.y >= 0.0f ? 2 : 3;
        major = ay;
    }
    else
    {
        face = d.z >= 0.0f ? 4 : 5;
        major = az;
    }
    const Vector3f q = major > 0.0f ? Vector3f(d.x / major, d.y / major, d.z / major) : d;
    const float scale = static_cast<float>(size - 1) * 0.5f;
    x = static_cast<int>(std::floor((Dot(kFaceBases[face].u, q) + 1.0f) * scale));
    y = static_cast<int>(std::floor((Dot(kFaceBases[face].v, q) + 1.0f) * scale));
}

float TexelSolidAngle(int size, int x, int y)
{
    const float u = (static_cast<float>(x) + 0.5f) * 2.0f / static_cast<float>(size) - 1.0f;
    const float v = (static_cast<float>(y) + 0.5f) * 2.0f / static_cast<float>(size) - 1.0f;
    const float h = 1.0f / static_cast<float>(size);
    const auto area = [](float p, float q) { return std::atan2(p * q, std::sqrt(p * p + q * q + 1.0f)); };
    return area(u - h, v - h) - area(u - h, v + h) - area(u + h, v - h) + area(u + h, v + h);
}

void CubemapEdgeFixup(CubeFaceImage (&cube)[6], int fixupMode, int width)
{
    const int size = cube[0].width;
    if (width == 0 || fixupMode < kCubemapFixupLinearPull || fixupMode > kCubemapFixupStretch || size <= 0)
        return;
    const int channels = cube[0].channelCount;
    if (size == 1)
    {
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (const CubeFaceImage& face : cube)
                sum += face.data[c];
            for (CubeFaceImage& face : cube)
                face.data[c] = sum / 6.0f;
        }
        return;
    }
    if (fixupMode > kCubemapFixupSmoothAverage)
        return;
    AverageCorners(cube);
    // Each shared edge once: all four of faces 0 and 1, then the top and bottom of faces 4 and 5.
    for (int face : {0, 1})
        for (int side : {kLeft, kRight, kTop, kBottom})
            FixupEdge(cube, face, side, fixupMode, width);
    for (int face : {4, 5})
        for (int side : {kTop, kBottom})
            FixupEdge(cube, face, side, fixupMode, width);
}
