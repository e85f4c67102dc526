#include "Runtime/Math/VectorOperations.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"

void OrthogonalVector(Vector3f& out, const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        out = Vector3f(0.0f, -n.z * k, n.y * k);
    }
    else
    {
        float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
        out = Vector3f(-n.y * k, n.x * k, 0.0f);
    }
}

void OrthoNormalize(Vector3f& u, Vector3f& v)
{
    float length = Magnitude(u);
    if (length > kVectorEpsilon)
        u /= length;
    else
        u = Vector3f(1.0f, 0.0f, 0.0f);

    v -= Dot(u, v) * u;
    length = Magnitude(v);
    if (length > kVectorEpsilon)
        v /= length;
    else
        OrthogonalVector(v, u);
}

void OrthoNormalize(Vector3f& u, Vector3f& v, Vector3f& w)
{
    OrthoNormalize(u, v);
    float dotVW = Dot(v, w);
    float dotUW = Dot(u, w);
    w -= dotVW * v + dotUW * u;
    float length = Magnitude(w);
    if (length > kVectorEpsilon)
        w /= length;
    else
        w = Cross(u, v);
}

void OrthoNormalizeFast(Vector3f& u, Vector3f& v, Vector3f& w)
{
    u /= Magnitude(u);
    v -= Dot(u, v) * u;
    v /= Magnitude(v);
    float dotVW = Dot(v, w);
    float dotUW = Dot(u, w);
    w -= dotVW * v + dotUW * u;
    w /= Magnitude(w);
}

void OrthoNormalizeStrided(float* record)
{
    Vector3f vectors[3];
    for (int i = 0; i < 3; ++i)
        vectors[i] = Vector3f(record[i * 9], record[i * 9 + 1], record[i * 9 + 2]);
    OrthoNormalize(vectors[0], vectors[1], vectors[2]);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            record[i * 9 + c] = vectors[i][c];
}

void MoveTowards(Vector3f& out, const Vector3f& current, const Vector3f& target, float maxDistanceDelta)
{
    Vector3f delta = target - current;
    float squared = Dot(delta, delta);
    if (!(squared > maxDistanceDelta * maxDistanceDelta))
    {
        out = target;
        return;
    }
    float length = std::sqrt(squared);
    if (length > kVectorEpsilon)
        out = current + delta / length * maxDistanceDelta;
    else
        out = current;
}

void RotateTowards(Vector3f& out, const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                   float maxMagnitudeDelta)
{
    float currentLength = Magnitude(current);
    float targetLength = Magnitude(target);
    if (!(currentLength > kVectorEpsilon) || !(targetLength > kVectorEpsilon))
    {
        MoveTowards(out, current, target, maxMagnitudeDelta);
        return;
    }
    Vector3f currentNormal = current / currentLength;
    Vector3f targetNormal = target / targetLength;
    float dot = Dot(currentNormal, targetNormal);
    if (dot > 0.99999f)
    {
        MoveTowards(out, current, target, maxMagnitudeDelta);
        return;
    }

    Vector3f axis;
    float angle;
    if (dot < -0.99999f)
    {
        OrthogonalVector(axis, currentNormal);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = Normalize(Cross(currentNormal, targetNormal));
        angle = std::min(std::acos(dot), maxRadiansDelta);
    }
    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);

    float length = targetLength - currentLength > 0.0f
                       ? currentLength + std::min(maxMagnitudeDelta, targetLength - currentLength)
                       : currentLength - std::min(maxMagnitudeDelta, currentLength - targetLength);
    out = rotation.MultiplyVector3(currentNormal) * length;
}

void Slerp(Vector3f& out, const Vector3f& a, const Vector3f& b, float t)
{
    float lengthA = Magnitude(a);
    float lengthB = Magnitude(b);
    if (lengthA < kVectorEpsilon || lengthB < kVectorEpsilon)
    {
        out = a * (1.0f - t) + b * t;
        return;
    }
    float dot = Dot(a, b) / (lengthA * lengthB);
    if (dot > 0.99999f)
    {
        out = a * (1.0f - t) + b * t;
        return;
    }
    float length = lengthB * t + (1.0f - t) * lengthA;
    Vector3f aNormal = a / lengthA;

    Matrix3x3f rotation;
    if (dot < -0.99999f)
    {
        Vector3f axis;
        OrthogonalVector(axis, aNormal);
        rotation.SetAxisAngle(axis, kPI * t);
    }
    else
    {
        rotation.SetAxisAngle(Normalize(Cross(a, b)), std::acos(dot) * t);
    }
    out = rotation.MultiplyVector3(aNormal) * length;
}

void NormalizeRobust(Vector3f& out, const Vector3f& v, float& invLength)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) <= kVectorEpsilon)
            c[i] = 0.0f;

    int largest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest]))
            largest = i;
    if (c[largest] == 0.0f)
    {
        out = Vector3f(0.0f, 1.0f, 0.0f);
        invLength = 0.0f;
        return;
    }

    // Dividing by the largest component first keeps the squares in range whatever the scale.
    float magnitude = std::fabs(c[largest]);
    int other0 = (largest + 1) % 3;
    int other1 = (largest + 2) % 3;
    float a = c[other0] / magnitude;
    float b = c[other1] / magnitude;
    double aa = a, bb = b;
    float r = static_cast<float>(1.0 / std::sqrt(1.0 + aa * aa + bb * bb));

    out[other0] = a * r;
    out[other1] = b * r;
    out[largest] = std::copysign(std::fabs(r), c[largest]);
    invLength = r / magnitude;
}

void NormalizeRobust(Vector3f& out, const Vector3f& v)
{
    float invLength;
    NormalizeRobust(out, v, invLength);
}

bool CompareApproximately(const Vector4f& a, const Vector4f& b, float epsilon)
{
    for (int i = 0; i < 4; ++i)
        if (!(epsilon >= std::fabs(a[i] - b[i])))
            return false;
    return true;
}
