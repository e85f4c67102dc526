#include "Runtime/Graphics/Textures/Texture.h"

#include <algorithm>

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapU = std::clamp(m_WrapU, 0, 3);
    m_WrapV = std::clamp(m_WrapV, 0, 3);
    m_WrapW = std::clamp(m_WrapW, 0, 3);
}

Texture::Texture(MemLabelIdentifier label) : NamedObject(label)
{
    m_StreamData.path = core::string(kMemString);
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}
