#include "Runtime/Math/EulerAngles.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/QuaternionRotations.h"

Quaternionf EulerToQuaternion(const Vector3f& e, int order)
{
    float hx = e.x * 0.5f, hy = e.y * 0.5f, hz = e.z * 0.5f;
    Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));

    Quaternionf result = Quaternionf::Identity();
    switch (order)
    {
    case kOrderXYZ:
        QuaternionTripleProduct(qz, qy, qx, result);
        break;
    case kOrderXZY:
        QuaternionTripleProduct(qy, qz, qx, result);
        break;
    case kOrderYZX:
        QuaternionTripleProduct(qx, qz, qy, result);
        break;
    case kOrderYXZ:
        QuaternionTripleProduct(qz, qx, qy, result);
        break;
    case kOrderZXY:
        QuaternionTripleProduct(qy, qx, qz, result);
        break;
    case kOrderZYX:
        QuaternionTripleProduct(qx, qy, qz, result);
        break;
    default:
        break;
    }
    return result;
}

namespace
{
// sign * asin(v) with v clamped to [-1, 1], so rounding just past 1 still gives a right angle.
float AsinSigned(float sign, float v)
{
    double clamped = std::clamp(static_cast<double>(v), -1.0, 1.0);
    return static_cast<float>(sign * std::asin(clamped));
}

// |E| at or above this is treated as gimbal lock (NaN too).
const float kGimbalThreshold = 0.499999f;

bool Unlocked(float e)
{
    return kGimbalThreshold > std::fabs(e);
}
} // namespace

Vector3f& QuaternionToEuler(Vector3f& out, const Quaternionf& q, int order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    switch (order)
    {
    case kOrderXYZ:
    {
        float e = x * z - y * w;
        out.y = AsinSigned(-1.0f, 2.0f * e);
        if (Unlocked(e))
        {
            out.x = std::atan2(2.0f * (x * w + y * z), ww - xx - yy + zz);
            out.z = std::atan2(2.0f * (x * y + z * w), ww + xx - yy - zz);
        }
        else
        {
            out.x = 0.0f;
            out.z = std::atan2(e * (x * w - y * z) + (x * w + y * z) * (y * w + x * z),
                               (x * w - y * z) * (x * w + y * z) - (y * w + x * z) * e);
        }
        break;
    }
    case kOrderXZY:
    {
        float e = x * y + z * w;
        out.z = AsinSigned(1.0f, 2.0f * e);
        if (Unlocked(e))
        {
            out.x = std::atan2(2.0f * (x * w - y * z), ww - xx + yy - zz);
            out.y = std::atan2(2.0f * (y * w - x * z), ww + xx - yy - zz);
        }
        else
        {
            out.x = 0.0f;
            out.y = std::atan2(e * (x * w + y * z) + (x * w - y * z) * (x * y - z * w),
                               (x * w + y * z) * (x * w - y * z) - (x * y - z * w) * e);
        }
        break;
    }
    case kOrderYZX:
    {
        float e = x * y - z * w;
        out.z = AsinSigned(-1.0f, 2.0f * e);
        if (Unlocked(e))
        {
            out.x = std::atan2(2.0f * (x * w + y * z), ww - xx + yy - zz);
            out.y = std::atan2(2.0f * (x * z + y * w), ww + xx - yy - zz);
        }
        else
        {
            out.y = 0.0f;
            out.x = std::atan2((x * z + y * w) * (z * w + x * y) + e * (y * w - x * z),
                               (y * w - x * z) * (x * z + y * w) - (z * w + x * y) * e);
        }
        break;
    }
    case kOrderYXZ:
    {
        float e = x * w + y * z;
        out.x = AsinSigned(1.0f, 2.0f * e);
        if (Unlocked(e))
        {
            out.y = std::atan2(2.0f * (y * w - x * z), ww - xx - yy + zz);
            out.z = std::atan2(2.0f * (z * w - x * y), ww - xx + yy - zz);
        }
        else
        {
            out.y = 0.0f;
            out.z = std::atan2(e * (x * z + y * w) + (y * w - x * z) * (y * z - x * w),
                               (x * z + y * w) * (y * w - x * z) - (y * z - x * w) * e);
        }
        break;
    }
    case kOrderZXY:
    {
        float e = y * z - x * w;
        out.x = AsinSigned(-1.0f, 2.0f * e);
        if (Unlocked(e))
        {
            out.y = std::atan2(2.0f * (x * z + y * w), ww - xx - yy + zz);
            out.z = std::atan2(2.0f * (x * y + z * w), ww - xx + yy - zz);
        }
        else
        {
            out.z = 0.0f;
            out.y = std::atan2((x * y + z * w) * (y * z + x * w) + (x * w - y * z) * (x * y - z * w),
                               (x * w - y * z) * (y * z + x * w) - (x * y - z * w) * (x * y + z * w));
        }
        break;
    }
    case kOrderZYX:
    {
        float e = x * z + y * w;
        out.y = AsinSigned(1.0f, 2.0f * e);
        if (Unlocked(e))
        {
            out.x = std::atan2(2.0f * (x * w - y * z), ww - xx - yy + zz);
            out.z = std::atan2(2.0f * (z * w - x * y), ww + xx - yy - zz);
        }
        else
        {
            out.z = 0.0f;
            out.x = std::atan2((z * w - x * y) * (x * z - y * w) + e * (x * y + z * w),
                               (x * y + z * w) * (z * w - x * y) - (x * z - y * w) * e);
        }
        break;
    }
    default:
        break;
    }
    return out;
}
