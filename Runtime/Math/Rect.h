#pragma once
// Float rectangle: lower corner (x, y) and size. A plain value type.

struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
