#pragma once
// The value types of the physics kit layer: vectors, rotations, rigid transforms, boxes and the
// four-word filter data that shapes carry. Plain values, no allocation; any thread.

#include <cmath>
#include <cstdint>

namespace physx
{
typedef std::uint8_t PxU8;
typedef std::uint16_t PxU16;
typedef std::uint32_t PxU32;
typedef float PxReal;

struct PxVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    PxVec3() = default;
    PxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    PxVec3 operator+(const PxVec3& o) const { return PxVec3(x + o.x, y + o.y, z + o.z); }
    PxVec3 operator-(const PxVec3& o) const { return PxVec3(x - o.x, y - o.y, z - o.z); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator*(float s) const { return PxVec3(x * s, y * s, z * s); }
    float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const
    {
        return PxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    float magnitude() const { return std::sqrt(dot(*this)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct PxQuat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    PxQuat() = default;
    PxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    PxVec3 rotate(const PxVec3& v) const
    {
        // v + 2w (u x v) + 2 u x (u x v), u the vector part.
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                      w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z);
    }
};

struct PxTransform
{
    PxVec3 p;
    PxQuat q;

    PxTransform() = default;
    PxTransform(const PxVec3& position, const PxQuat& rotation) : p(position), q(rotation) {}

    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    // This transform applied after other.
    PxTransform operator*(const PxTransform& other) const
    {
        return PxTransform(transform(other.p), q * other.q);
    }
};

struct PxBounds3
{
    PxVec3 minimum;
    PxVec3 maximum;
};

struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

// Version number that every creation call of the kit passes.
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030300;
} // namespace physx
