#include "Runtime/Geometry/CapsuleQueries.h"

float ClampedRatio(float a, float b)
{
    if (a <= 0.0f)
        return 0.0f;
    if (a >= b)
        return 1.0f;
    return a / b;
}

float SqrDistancePointSegment(const Vector3f& start, const Vector3f& end, const Vector3f& p)
{
    const Vector3f d = end - start;
    const float lengthSqr = SqrMagnitude(d);
    float t = 0.0f;
    if (lengthSqr >= 1e-5f)
    {
        t = Dot(p - start, d) / lengthSqr;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    return SqrMagnitude(p - (start + d * t));
}

float SqrDistanceSegmentSegment(const Vector3f& startA, const Vector3f& endA, const Vector3f& startB,
                                const Vector3f& endB)
{
    const Vector3f d1 = endA - startA;
    const Vector3f d2 = endB - startB;
    const Vector3f r = startA - startB;
    const float a = SqrMagnitude(d1), e = SqrMagnitude(d2), b = Dot(d1, d2);
    const float c = Dot(d1, r), f = Dot(d2, r);
    const float den = a * e - b * b;

    enum
    {
        kSolved,
        kAtStartOfB,
        kAtEndOfB
    } outcome = kSolved;
    float s = 0.0f, t = 0.0f;
    const float sn = b * f - c * e;
    if (den > 1e-5f && sn > 0.0f)
    {
        if (sn < den)
        {
            const float tn = a * f - b * c;
            if (tn <= 0.0f)
                outcome = kAtStartOfB;
            else if (tn >= den)
                outcome = kAtEndOfB;
            else
            {
                s = sn / den;
                t = tn / den;
            }
        }
        else if (b + f <= 0.0f)
            outcome = kAtStartOfB;
        else if (b + f < e)
        {
            s = 1.0f;
            t = (b + f) / e;
        }
        else
            outcome = kAtEndOfB;
    }
    else if (f > 0.0f && f < e)
        t = f / e;
    else if (f >= e)
        outcome = kAtEndOfB;
    else
        outcome = kAtStartOfB;

    if (outcome == kAtStartOfB)
    {
        t = 0.0f;
        s = ClampedRatio(-c, a);
    }
    else if (outcome == kAtEndOfB)
    {
        t = 1.0f;
        s = ClampedRatio(b - c, a);
    }
    return SqrMagnitude((startA + d1 * s) - (startB + d2 * t));
}

bool CapsuleContainsPoint(const Capsule& capsule, const Vector3f& point)
{
    return capsule.radius * capsule.radius > SqrDistancePointSegment(capsule.start, capsule.end, point);
}

bool IntersectCapsuleSphere(const Capsule& capsule, const Sphere& sphere)
{
    const float sum = capsule.radius + sphere.radius;
    return sum * sum >= SqrDistancePointSegment(capsule.start, capsule.end, sphere.center);
}

bool IntersectCapsuleCapsule(const Capsule& a, const Capsule& b)
{
    const float sum = a.radius + b.radius;
    return sum * sum >= SqrDistanceSegmentSegment(a.start, a.end, b.start, b.end);
}
