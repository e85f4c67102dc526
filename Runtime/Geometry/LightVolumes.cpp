#include "Runtime/Geometry/LightVolumes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Geometry/CapsuleQueries.h"

namespace
{
const float kCornerSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
const float kEdgeDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
// The vertex order of GetVertices.
const float kVertexSigns[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// A convex face in the frustum's local frame (x right, y up, z direction), its corners in order.
struct Face
{
    Vector3f corners[4];
    int cornerCount;
};

float SqrDistanceToFacePlaneIfAbove(const Face& face, const Vector3f& p, const Vector3f& interior)
{
    Vector3f normal = Cross(face.corners[1] - face.corners[0], face.corners[2] - face.corners[0]);
    if (Dot(normal, face.corners[0] - interior) < 0.0f)
        normal = -normal;
    const float length = Magnitude(normal);
    if (!(length > 0.0f))
        return std::numeric_limits<float>::infinity();
    normal /= length;
    const float height = Dot(p - face.corners[0], normal);
    const Vector3f projected = p - normal * height;
    // Inside the convex face when on the same side of every edge, whichever way the corners wind.
    bool anyLeft = false, anyRight = false;
    for (int i = 0; i < face.cornerCount; ++i)
    {
        const Vector3f& a = face.corners[i];
        const Vector3f& b = face.corners[(i + 1) % face.cornerCount];
        const float side = Dot(Cross(b - a, projected - a), normal);
        anyLeft = anyLeft || side > 0.0f;
        anyRight = anyRight || side < 0.0f;
    }
    return anyLeft && anyRight ? std::numeric_limits<float>::infinity() : height * height;
}
} // namespace

LightFrustum::LightFrustum(const Vector3f& inOrigin, const Vector3f& inRight, const Vector3f& inUp,
                           const Vector3f& inDirection, float inRightExtent, float inUpExtent,
                           float inNearDistance, float inFarDistance)
    : origin(inOrigin), right(inRight), up(inUp), direction(inDirection), rightExtent(inRightExtent),
      upExtent(inUpExtent), nearDistance(inNearDistance), farDistance(inFarDistance)
{
}

void LightFrustum::GetVertices(dynamic_array<Vector3f>& out) const
{
    const bool cut = HasNearCut();
    out.reserve(out.size() + (cut ? 8 : 5));
    const Vector3f baseCenter = origin + direction * farDistance;
    const float nearScale = nearDistance / farDistance;
    for (const auto& sign : kVertexSigns)
    {
        const Vector3f offset = right * (sign[0] * rightExtent) + up * (sign[1] * upExtent);
        out.push_back(baseCenter + offset);
        if (cut)
            out.push_back(origin + (direction * farDistance + offset) * nearScale);
    }
    if (!cut)
        out.push_back(origin);
}

void LightFrustum::GetEdge(int index, Vector3f& start, Vector3f& edgeDirection) const
{
    const unsigned edge = static_cast<unsigned>(index) % 12u;
    const unsigned k = edge % 4u;
    const Vector3f c = right * (kCornerSigns[k][0] * rightExtent) + up * (kCornerSigns[k][1] * upExtent) +
                       direction * farDistance;
    const Vector3f along = right * kEdgeDirections[k][0] + up * kEdgeDirections[k][1];
    if (edge < 4)
    {
        start = origin + c;
        edgeDirection = c;
    }
    else if (edge < 8)
    {
        start = origin + c;
        edgeDirection = along;
    }
    else
    {
        start = origin + c * (nearDistance / farDistance);
        edgeDirection = along;
    }
}

float LightFrustum::SqrDistanceToPoint(const Vector3f& point) const
{
    // The solid is convex: a point inside every face plane is inside; otherwise the nearest point
    // lies on a face, either inside the face (the plane distance) or on one of its edges.
    const Vector3f w = point - origin;
    const Vector3f p(Dot(w, right), Dot(w, up), Dot(w, direction));
    const bool cut = HasNearCut();
    const float nearScale = cut ? nearDistance / farDistance : 0.0f;

    Vector3f base[4], near[4];
    for (int k = 0; k < 4; ++k)
    {
        base[k] = Vector3f(kCornerSigns[k][0] * rightExtent, kCornerSigns[k][1] * upExtent, farDistance);
        near[k] = base[k] * nearScale;
    }
    const Vector3f interior(0.0f, 0.0f, (nearScale * farDistance + farDistance) * 0.5f);

    Face faces[6];
    int faceCount = 0;
    faces[faceCount++] = Face{{base[0], base[1], base[2], base[3]}, 4};
    if (cut)
        faces[faceCount++] = Face{{near[3], near[2], near[1], near[0]}, 4};
    for (int k = 0; k < 4; ++k)
    {
        const int n = (k + 1) % 4;
        if (cut)
            faces[faceCount++] = Face{{near[k], base[k], base[n], near[n]}, 4};
        else
            faces[faceCount++] = Face{{near[k], base[k], base[n], base[n]}, 3};
    }

    bool inside = true;
    float best = std::numeric_limits<float>::infinity();
    for (int f = 0; f < faceCount; ++f)
    {
        const Face& face = faces[f];
        Vector3f normal = Cross(face.corners[1] - face.corners[0], face.corners[2] - face.corners[0]);
        if (Dot(normal, face.corners[0] - interior) < 0.0f)
            normal = -normal;
        if (Dot(p - face.corners[0], normal) > 0.0f)
        {
            inside = false;
            best = std::min(best, SqrDistanceToFacePlaneIfAbove(face, p, interior));
        }
    }
    if (inside)
        return 0.0f;
    for (int f = 0; f < faceCount; ++f)
        for (int i = 0; i < faces[f].cornerCount; ++i)
            best =
                std::min(best, SqrDistancePointSegment(faces[f].corners[i],
                                                       faces[f].corners[(i + 1) % faces[f].cornerCount], p));
    return best;
}

bool LightFrustum::IntersectsSphere(const LightVolume& volume) const
{
    return volume.sphere.radius * volume.sphere.radius > SqrDistanceToPoint(volume.sphere.center);
}

namespace
{
// True when some face of shape leaves every one of the vertices on or outside it.
bool FaceSeparates(const LightFrustum& shape, const dynamic_array<Vector3f>& vertices)
{
    const Vector3f base = shape.origin + shape.direction * shape.farDistance;
    const Vector3f f = shape.direction * shape.farDistance;
    if (ClassifyPointsAgainstPlane(vertices, base, f) == 1)
        return true;
    if (shape.HasNearCut() &&
        ClassifyPointsAgainstPlane(vertices, shape.origin + shape.direction * shape.nearDistance, -f) == 1)
        return true;
    const Vector3f sideR = shape.direction * shape.rightExtent;
    const Vector3f sideU = shape.direction * shape.upExtent;
    const Vector3f r = shape.right * shape.farDistance, u = shape.up * shape.farDistance;
    return ClassifyPointsAgainstPlane(vertices, base - shape.right * shape.rightExtent, -r - sideR) == 1 ||
           ClassifyPointsAgainstPlane(vertices, base + shape.right * shape.rightExtent, r - sideR) == 1 ||
           ClassifyPointsAgainstPlane(vertices, base - shape.up * shape.upExtent, -u - sideU) == 1 ||
           ClassifyPointsAgainstPlane(vertices, base + shape.up * shape.upExtent, u - sideU) == 1;
}
} // namespace

bool LightFrustum::IntersectsFrustum(const LightFrustum& other) const
{
    dynamic_array<Vector3f> mine(kMemTempAlloc);
    dynamic_array<Vector3f> theirs(kMemTempAlloc);
    GetVertices(mine);
    other.GetVertices(theirs);

    if (FaceSeparates(*this, theirs) || FaceSeparates(other, mine))
        return false;

    const int myEdges = GetEdgeCount(), theirEdges = other.GetEdgeCount();
    for (int i = 0; i < myEdges; ++i)
    {
        Vector3f start, along;
        GetEdge(i, start, along);
        for (int j = 0; j < theirEdges; ++j)
        {
            Vector3f otherStart, otherAlong;
            other.GetEdge(j, otherStart, otherAlong);
            const Vector3f axis = Cross(along, otherAlong);
            const int sideA = ClassifyPointsAgainstPlane(mine, start, axis);
            const int sideB = ClassifyPointsAgainstPlane(theirs, start, axis);
            if (sideA * sideB < 0)
                return false;
        }
    }
    return true;
}

int ClassifyPointsAgainstPlane(const dynamic_array<Vector3f>& points, const Vector3f& planePoint,
                               const Vector3f& planeNormal)
{
    size_t below = 0, above = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float d = Dot(points[i] - planePoint, planeNormal);
        if (d < 0.0f)
            ++below;
        else if (d > 0.0f)
            ++above;
        if (below != 0 && above != 0)
            return 0;
    }
    return below != 0 ? -1 : 1;
}

bool IntersectLightVolumeSpheres(const LightVolume& a, const LightVolume& b)
{
    const float sum = a.sphere.radius + b.sphere.radius;
    return sum * sum > SqrMagnitude(a.sphere.center - b.sphere.center);
}

void CalculateSpotLightBoundingSphere(const Matrix4x4f& lightToWorld, LightVolume& out, float range,
                                      float cotangent)
{
    const float half = range / cotangent;
    const float radius = (range * range + half * half) / (2.0f * range);
    const Vector3f forward(lightToWorld[8], lightToWorld[9], lightToWorld[10]);
    out.sphere.center = Vector3f(lightToWorld[12], lightToWorld[13], lightToWorld[14]) + forward * radius;
    out.sphere.radius = radius;
}

void CalculateSpotLightPyramid(const Matrix4x4f& lightToWorld, Vector3f out[5], float range, float cotangent)
{
    const float r = range / cotangent;
    out[0] = Vector3f(lightToWorld[12], lightToWorld[13], lightToWorld[14]);
    out[1] = lightToWorld.MultiplyPoint3(Vector3f(-r, -r, range));
    out[2] = lightToWorld.MultiplyPoint3(Vector3f(r, -r, range));
    out[3] = lightToWorld.MultiplyPoint3(Vector3f(r, r, range));
    out[4] = lightToWorld.MultiplyPoint3(Vector3f(-r, r, range));
}
