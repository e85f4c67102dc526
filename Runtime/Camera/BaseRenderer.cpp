#include "Runtime/Camera/BaseRenderer.h"

namespace
{
constexpr std::uint8_t kShadowsOnMode = 0x40;
}

BaseRenderer::BaseRenderer(RendererType type, std::uint8_t flags)
    : m_TypeByte(static_cast<std::uint8_t>((type & 0x3F) | kShadowsOnMode)), m_FlagsByte(flags)
{
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.prevWorldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_TransformInfo.transformType = 0;
}
