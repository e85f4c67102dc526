#include "Runtime/Geometry/AABB.h"

#include <algorithm>

void AABB::GetCorners(Vector3f out[8]) const
{
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f(m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x),
                          m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                          m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z));
}

void MinMaxAABB::Encapsulate(const Vector3f& p)
{
    m_Min = Vector3f(std::min(m_Min.x, p.x), std::min(m_Min.y, p.y), std::min(m_Min.z, p.z));
    m_Max = Vector3f(std::max(m_Max.x, p.x), std::max(m_Max.y, p.y), std::max(m_Max.z, p.z));
}

void MinMaxAABB::GetCorners(Vector3f out[8]) const
{
    out[0] = Vector3f(m_Min.x, m_Min.y, m_Min.z);
    out[1] = Vector3f(m_Max.x, m_Min.y, m_Min.z);
    out[2] = Vector3f(m_Max.x, m_Max.y, m_Min.z);
    out[3] = Vector3f(m_Min.x, m_Max.y, m_Min.z);
    out[4] = Vector3f(m_Min.x, m_Min.y, m_Max.z);
    out[5] = Vector3f(m_Max.x, m_Min.y, m_Max.z);
    out[6] = Vector3f(m_Max.x, m_Max.y, m_Max.z);
    out[7] = Vector3f(m_Min.x, m_Max.y, m_Max.z);
}
