#pragma once
// Two-component single-precision vector: a plain value type with no constructor work.

struct Vector2f
{
    float x, y;

    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
};
