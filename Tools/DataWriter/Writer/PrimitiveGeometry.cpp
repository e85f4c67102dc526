#include "Tools/DataWriter/Writer/PrimitiveGeometry.h"

#include <cmath>

#include "Runtime/Math/MathConstants.h"

namespace
{
constexpr int kSegments = 24; // around the y axis
constexpr int kSphereRings = 16;
constexpr int kCapRings = 8; // per capsule hemisphere
constexpr float kRadius = 0.5f;

class GeometryBuilder
{
public:
    std::uint16_t Vertex(const Vector3f& position, const Vector3f& normal, const Vector2f& uv)
    {
        m_Geometry.positions.push_back(position);
        m_Geometry.normals.push_back(normal);
        m_Geometry.uvs.push_back(uv);
        return static_cast<std::uint16_t>(m_Geometry.positions.size() - 1);
    }
    // a, b, c clockwise seen from the front.
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        m_Geometry.indices.insert(m_Geometry.indices.end(), {a, b, c});
    }
    // A quad of corners in clockwise order seen from the front.
    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    std::uint16_t Count() const { return static_cast<std::uint16_t>(m_Geometry.positions.size()); }
    PrimitiveGeometry Take() { return std::move(m_Geometry); }

private:
    PrimitiveGeometry m_Geometry;
};

Vector3f AroundY(float angle, float radius, float y)
{
    return Vector3f(radius * std::sin(angle), y, radius * std::cos(angle));
}

// Rows of vertices around the y axis, joined into quads. Each row is {y, ring radius, normal's
// y part (its ring part is the rest of a unit vector), v}. The seam repeats its first column so
// that texture coordinates wrap.
struct Row
{
    float y;
    float radius;
    float normalY;
    float v;
};

void AddLathe(GeometryBuilder& builder, const std::vector<Row>& rows)
{
    const std::uint16_t first = builder.Count();
    for (const Row& row : rows)
    {
        const float ringNormal = std::sqrt(std::fmax(0.0f, 1.0f - row.normalY * row.normalY));
        for (int s = 0; s <= kSegments; ++s)
        {
            const float u = static_cast<float>(s) / kSegments;
            const float angle = 2.0f * kPI * u;
            Vector3f normal = AroundY(angle, ringNormal, row.normalY);
            builder.Vertex(AroundY(angle, row.radius, row.y), normal, Vector2f(u, row.v));
        }
    }
    const int stride = kSegments + 1;
    for (size_t r = 0; r + 1 < rows.size(); ++r)
    {
        for (int s = 0; s < kSegments; ++s)
        {
            const auto at = [&](size_t row, int column)
            { return static_cast<std::uint16_t>(first + row * stride + column); };
            // Rows run from the top down and columns turn from +z towards +x; a row of radius 0 (a
            // pole) gives one triangle per column instead of a quad with a collapsed edge.
            const std::uint16_t a = at(r, s + 1), b = at(r, s), c = at(r + 1, s), d = at(r + 1, s + 1);
            if (rows[r].radius == 0.0f)
                builder.Triangle(a, c, d);
            else if (rows[r + 1].radius == 0.0f)
                builder.Triangle(a, b, c);
            else
                builder.Quad(a, b, c, d);
        }
    }
}

// A flat disc at height y facing up (+y) or down.
void AddCap(GeometryBuilder& builder, float y, bool facingUp)
{
    const Vector3f normal(0.0f, facingUp ? 1.0f : -1.0f, 0.0f);
    const std::uint16_t centre = builder.Vertex(Vector3f(0.0f, y, 0.0f), normal, Vector2f(0.5f, 0.5f));
    const std::uint16_t ring = builder.Count();
    for (int s = 0; s < kSegments; ++s)
    {
        const float angle = 2.0f * kPI * s / kSegments;
        const Vector3f position = AroundY(angle, kRadius, y);
        builder.Vertex(position, normal, Vector2f(0.5f + position.x, 0.5f + position.z));
    }
    for (int s = 0; s < kSegments; ++s)
    {
        const std::uint16_t a = static_cast<std::uint16_t>(ring + s);
        const std::uint16_t b = static_cast<std::uint16_t>(ring + (s + 1) % kSegments);
        if (facingUp)
            builder.Triangle(centre, a, b);
        else
            builder.Triangle(centre, b, a);
    }
}

std::vector<Row> SphereRows(int rings, float firstLatitude, float lastLatitude, float centreY, float v0,
                            float v1)
{
    std::vector<Row> rows;
    for (int r = 0; r <= rings; ++r)
    {
        const float t = static_cast<float>(r) / rings;
        const float latitude = firstLatitude + (lastLatitude - firstLatitude) * t;
        // The poles' rings are exactly 0 wide (cos of a right angle is not, in floats).
        const bool pole = std::fabs(std::fabs(latitude) - 0.5f * kPI) < 1e-6f;
        const float ring = pole ? 0.0f : kRadius * std::cos(latitude);
        rows.push_back(
            {centreY + kRadius * std::sin(latitude), ring, std::sin(latitude), v0 + (v1 - v0) * t});
    }
    return rows;
}

PrimitiveGeometry Sphere()
{
    GeometryBuilder builder;
    AddLathe(builder, SphereRows(kSphereRings, 0.5f * kPI, -0.5f * kPI, 0.0f, 1.0f, 0.0f));
    return builder.Take();
}

PrimitiveGeometry Capsule()
{
    // Two hemispheres of radius 0.5 joined by a straight part from y -0.5 to 0.5: height 2.
    std::vector<Row> rows = SphereRows(kCapRings, 0.5f * kPI, 0.0f, 0.5f, 1.0f, 0.75f);
    const std::vector<Row> lower = SphereRows(kCapRings, 0.0f, -0.5f * kPI, -0.5f, 0.25f, 0.0f);
    rows.insert(rows.end(), lower.begin(), lower.end());
    GeometryBuilder builder;
    AddLathe(builder, rows);
    return builder.Take();
}

PrimitiveGeometry Cylinder()
{
    GeometryBuilder builder;
    AddLathe(builder, {{1.0f, kRadius, 0.0f, 1.0f}, {-1.0f, kRadius, 0.0f, 0.0f}});
    AddCap(builder, 1.0f, true);
    AddCap(builder, -1.0f, false);
    return builder.Take();
}

PrimitiveGeometry Cube()
{
    GeometryBuilder builder;
    // Each face: its normal and two in-plane axes (right, up) with Cross(up, right) == normal.
    const struct
    {
        Vector3f normal, right, up;
    } faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& face : faces)
    {
        const Vector3f centre = face.normal * 0.5f;
        const auto corner = [&](float r, float u)
        {
            return builder.Vertex(centre + face.right * (0.5f * r) + face.up * (0.5f * u), face.normal,
                                  Vector2f(0.5f + 0.5f * r, 0.5f + 0.5f * u));
        };
        const std::uint16_t bottomLeft = corner(-1, -1), topLeft = corner(-1, 1), topRight = corner(1, 1),
                            bottomRight = corner(1, -1);
        builder.Quad(bottomLeft, topLeft, topRight, bottomRight);
    }
    return builder.Take();
}

PrimitiveGeometry Plane()
{
    constexpr int kCells = 10;
    GeometryBuilder builder;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            builder.Vertex(Vector3f(x - 5.0f, 0.0f, z - 5.0f), Vector3f(0, 1, 0),
                           Vector2f(static_cast<float>(x) / kCells, static_cast<float>(z) / kCells));
    const auto at = [](int x, int z) { return static_cast<std::uint16_t>(z * (kCells + 1) + x); };
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x)
            builder.Quad(at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x + 1, z));
    return builder.Take();
}

PrimitiveGeometry Quad()
{
    GeometryBuilder builder;
    const Vector3f normal(0, 0, -1);
    const std::uint16_t bottomLeft = builder.Vertex({-0.5f, -0.5f, 0}, normal, {0, 0});
    const std::uint16_t topLeft = builder.Vertex({-0.5f, 0.5f, 0}, normal, {0, 1});
    const std::uint16_t topRight = builder.Vertex({0.5f, 0.5f, 0}, normal, {1, 1});
    const std::uint16_t bottomRight = builder.Vertex({0.5f, -0.5f, 0}, normal, {1, 0});
    builder.Quad(bottomLeft, topLeft, topRight, bottomRight);
    return builder.Take();
}
} // namespace

PrimitiveGeometry BuildPrimitiveGeometry(PrimitiveShape shape)
{
    switch (shape)
    {
    case PrimitiveShape::kSphere:
        return Sphere();
    case PrimitiveShape::kCapsule:
        return Capsule();
    case PrimitiveShape::kCylinder:
        return Cylinder();
    case PrimitiveShape::kCube:
        return Cube();
    case PrimitiveShape::kPlane:
        return Plane();
    case PrimitiveShape::kQuad:
        return Quad();
    }
    return {};
}
