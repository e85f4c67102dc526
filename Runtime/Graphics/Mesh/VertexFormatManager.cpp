#include "Runtime/Graphics/Mesh/VertexFormatManager.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/LazyGlobal.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

namespace
{
LazyGlobal<VertexFormatManager, kLazyGlobalCreateAtInitialization> s_Manager(kMemDefault, 0);

bool SameLayout(const VertexFormat& format, const VertexChannelLayout (&channels)[8])
{
    for (int channel = 0; channel < 8; ++channel)
        if (std::memcmp(&format.GetChannel(channel), &channels[channel], sizeof(VertexChannelLayout)) != 0)
            return false;
    return true;
}
} // namespace

VertexFormatManager::VertexFormatManager() : m_Formats(kMemDefault) {}

VertexFormatManager::~VertexFormatManager()
{
    // Handles resolved from this manager would point at freed formats.
    GetStaticVertexFormatList().ForgetFormatsOf(*this);
    for (VertexFormat* format : m_Formats)
        MOXEL_DELETE(format, kMemDefault);
}

const VertexFormat* VertexFormatManager::GetVertexFormat(const VertexChannelLayout (&channels)[8])
{
    Mutex::AutoLock lock(m_Lock);
    for (VertexFormat* format : m_Formats)
        if (SameLayout(*format, channels))
            return format;
    VertexFormat* format = MOXEL_NEW(VertexFormat, kMemDefault, channels, static_cast<int>(m_Formats.size()) + 1);
    if (format == nullptr)
        return nullptr;
    if (!m_Formats.push_back(format))
    {
        MOXEL_DELETE(format, kMemDefault);
        return nullptr;
    }
    return format;
}

size_t VertexFormatManager::GetFormatCount()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Formats.size();
}

void VertexFormatManager::ClearDeclarationCaches()
{
    Mutex::AutoLock lock(m_Lock);
    for (VertexFormat* format : m_Formats)
        format->ClearDeclarationCache();
}

bool VertexFormatManager::Holds(const VertexFormat* format)
{
    Mutex::AutoLock lock(m_Lock);
    for (const VertexFormat* own : m_Formats)
        if (own == format)
            return true;
    return false;
}

VertexFormatManager& GetVertexFormatManager()
{
    return *s_Manager;
}
