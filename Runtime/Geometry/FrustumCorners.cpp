#include "Runtime/Geometry/FrustumCorners.h"

#include <cmath>

namespace
{
const float kClipCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 4x4 matrix with the given rows, by expansion along the last column.
double Determinant4(const double rows[4][4])
{
    double result = 0.0;
    for (int skip = 0; skip < 4; ++skip)
    {
        double m[9];
        int n = 0;
        for (int r = 0; r < 4; ++r)
        {
            if (r == skip)
                continue;
            m[n++] = rows[r][0];
            m[n++] = rows[r][1];
            m[n++] = rows[r][2];
        }
        const double minor = Determinant3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
        const double sign = ((skip + 3) % 2 == 0) ? 1.0 : -1.0;
        result += sign * rows[skip][3] * minor;
    }
    return result;
}

// Sphere with the segment a-b as diameter, taken when it holds c and d (touching counts).
bool TryDiameterSphere(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d,
                       Vector3f& center, float& sqrRadius)
{
    const Vector3f mid = (a + b) * 0.5f;
    const float r2 = SqrMagnitude(a - mid);
    if (r2 >= SqrMagnitude(c - mid) && r2 >= SqrMagnitude(d - mid))
    {
        center = mid;
        sqrRadius = r2;
        return true;
    }
    return false;
}
} // namespace

void ExtractFrustumCorners(const Matrix4x4f& m, Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const float sx = kClipCorners[i][0], sy = kClipCorners[i][1], sz = kClipCorners[i][2];
        const float w = sx * m[3] + sy * m[7] + sz * m[11] + m[15];
        if (std::fabs(w) > 1e-7f)
        {
            const float inv = 1.0f / w;
            out[i] =
                Vector3f(sx * m[0] + sy * m[4] + sz * m[8] + m[12], sx * m[1] + sy * m[5] + sz * m[9] + m[13],
                         sx * m[2] + sy * m[6] + sz * m[10] + m[14]) *
                inv;
        }
        else
            out[i] = Vector3f(0.0f, 0.0f, 0.0f);
    }
}

void InterpolateFrustumCorners(const Vector3f slice[8], Vector3f out[8], float t0, float t1)
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = slice[i] * (1.0f - t0) + slice[i + 4] * t0;
        out[i + 4] = slice[i] * (1.0f - t1) + slice[i + 4] * t1;
    }
}

float CalculateTetrahedronCircumsphere(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                       const Vector3f& p3, Vector3f& center, float& radius)
{
    const Vector3f* points[4] = {&p0, &p1, &p2, &p3};
    double rowsA[4][4], rowsX[4][4], rowsY[4][4], rowsZ[4][4], rowsC[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const double x = points[i]->x, y = points[i]->y, z = points[i]->z;
        const double sqr = x * x + y * y + z * z;
        const double a[4] = {x, y, z, 1.0}, dx[4] = {sqr, y, z, 1.0}, dy[4] = {x, sqr, z, 1.0},
                     dz[4] = {x, y, sqr, 1.0}, c[4] = {sqr, x, y, z};
        for (int k = 0; k < 4; ++k)
        {
            rowsA[i][k] = a[k];
            rowsX[i][k] = dx[k];
            rowsY[i][k] = dy[k];
            rowsZ[i][k] = dz[k];
            rowsC[i][k] = c[k];
        }
    }
    const double a = Determinant4(rowsA);
    const double factor = 0.5 / a;
    center = Vector3f(static_cast<float>(Determinant4(rowsX) * factor),
                      static_cast<float>(Determinant4(rowsY) * factor),
                      static_cast<float>(Determinant4(rowsZ) * factor));
    radius = std::sqrt(SqrMagnitude(center) - static_cast<float>(Determinant4(rowsC) / a));
    return radius;
}

float CalculateFrustumSliceBoundingSphere(const Vector3f slice[8], Vector3f& center, float& radius)
{
    float sqrRadius;
    if (TryDiameterSphere(slice[5], slice[7], slice[0], slice[3], center, sqrRadius) ||
        TryDiameterSphere(slice[0], slice[3], slice[5], slice[7], center, sqrRadius))
    {
        radius = std::sqrt(sqrRadius);
        return radius;
    }
    return CalculateTetrahedronCircumsphere(slice[0], slice[3], slice[5], slice[7], center, radius);
}
