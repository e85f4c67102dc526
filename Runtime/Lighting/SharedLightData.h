#pragma once
// A light's settings block as the render code reads it: type, range, spot cone, shadow settings
// and placement. The light component owns one and keeps it current; culling results and render
// paths refer to it while a frame renders, and never change it.

#include "Runtime/Math/Matrix4x4.h"

enum LightType : int
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

struct LightShadowSettings
{
    // Distance below which nothing casts into the light's shadow map.
    float m_NearPlane = 0.2f;
};

struct SharedLightData
{
    LightType type = kLightPoint;
    float range = 10.0f;
    // Cotangent of half the spot cone's angle (a 30-degree cone by default).
    float cotanHalfSpotAngle = 3.7320508f;
    LightShadowSettings m_Shadows;
    // Columns 0 to 2 are the light's X, Y and Z axes (Z the direction it shines along), column 3
    // its position; the world-to-local matrix is its inverse.
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;

    SharedLightData()
    {
        localToWorld.SetIdentity();
        worldToLocal.SetIdentity();
    }
};
