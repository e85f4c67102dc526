// Line bounds: the positions' box grown by half the width, an empty box at the transform for a
// line without positions, and the box carried between local and world space by the world matrix
// or its robust inverse (also when the transform is flattened).

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Renderers/LineGeometry.h"

namespace
{
bool Near(const Vector3f& a, const Vector3f& b)
{
    return Magnitude(a - b) < 1e-5f;
}

TEST(LineBounds, OnePositionInWorldSpaceGrowsByHalfTheWidth)
{
    const Vector3f position(1, 2, 3);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 0, 0));
    AABB worldBounds, localBounds;
    CalculateLineBounds(&position, 1, 2.0f, true, world, worldBounds, localBounds);
    EXPECT_TRUE(Near(worldBounds.m_Center, Vector3f(1, 2, 3)));
    EXPECT_TRUE(Near(worldBounds.m_Extent, Vector3f(1, 1, 1)));
    EXPECT_TRUE(Near(localBounds.m_Center, Vector3f(-9, 2, 3)));
    EXPECT_TRUE(Near(localBounds.m_Extent, Vector3f(1, 1, 1)));
}

TEST(LineBounds, NoPositionsGiveAnEmptyBoxAtTheTransformInBothSpaces)
{
    Matrix4x4f world;
    world.SetTRS(Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    for (bool useWorldSpace : {true, false})
    {
        SCOPED_TRACE(useWorldSpace);
        AABB worldBounds, localBounds;
        CalculateLineBounds(nullptr, 0, 3.0f, useWorldSpace, world, worldBounds, localBounds);
        EXPECT_TRUE(Near(worldBounds.m_Center, Vector3f(4, 5, 6)));
        EXPECT_TRUE(Near(worldBounds.m_Extent, Vector3f(0, 0, 0)));
        EXPECT_TRUE(Near(localBounds.m_Center, Vector3f(0, 0, 0)));
        EXPECT_TRUE(Near(localBounds.m_Extent, Vector3f(0, 0, 0)));
    }
}

TEST(LineBounds, LocalLinesUnderAScaledParentGetScaledWorldBounds)
{
    const Vector3f positions[2] = {{0, 0, 0}, {2, 0, 0}};
    Matrix4x4f world;
    world.SetTRS(Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    AABB worldBounds, localBounds;
    CalculateLineBounds(positions, 2, 0.5f, false, world, worldBounds, localBounds);
    EXPECT_TRUE(Near(localBounds.m_Extent, Vector3f(1.25f, 0.25f, 0.25f)));
    EXPECT_TRUE(Near(worldBounds.m_Extent, Vector3f(2.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(Near(worldBounds.m_Center, Vector3f(3, 1, 1)));
}

TEST(LineBounds, AFlattenedTransformStillGivesFiniteLocalBounds)
{
    const Vector3f positions[2] = {{0, 0, 0}, {4, 2, 0}};
    Matrix4x4f world;
    world.SetScale(Vector3f(2, 0, 1));
    AABB worldBounds, localBounds;
    CalculateLineBounds(positions, 2, 0.0f, true, world, worldBounds, localBounds);
    // The pseudo-inverse undoes x and z and leaves the flattened y at 0.
    EXPECT_TRUE(Near(localBounds.m_Center, Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(localBounds.m_Extent, Vector3f(1, 0, 0)));
}
} // namespace
