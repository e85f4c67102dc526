#pragma once
// Three-component single-precision vector: a plain value type with no constructor work, and the
// elementary arithmetic every math routine builds on.

#include <cmath>

struct Vector3f
{
    float x, y, z;

    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    Vector3f& operator+=(const Vector3f& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// Divides by the length unguarded: a zero vector gives non-finite components.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
