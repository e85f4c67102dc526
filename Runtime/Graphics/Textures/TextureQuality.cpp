#include "Runtime/Graphics/Textures/Texture.h"

namespace
{
int s_AnisotropicFilteringMode = 0;
int s_MasterTextureLimit = 0;
} // namespace

void Texture::SetAnisotropicFilteringMode(int mode)
{
    s_AnisotropicFilteringMode = mode;
}

int Texture::GetAnisotropicFilteringMode()
{
    return s_AnisotropicFilteringMode;
}

void Texture::SetMasterTextureLimit(int limit, bool)
{
    s_MasterTextureLimit = limit;
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}
