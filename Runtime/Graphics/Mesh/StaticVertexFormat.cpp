#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"

#include <cstdio>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormatManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Static storage without a constructor: zero before any module's statics register into it.
StaticVertexFormatList s_List;
} // namespace

bool StaticVertexFormatList::Register(StaticVertexFormat* handle, std::uint32_t channelMask)
{
    handle->channelMask = channelMask;
    handle->format = nullptr;
    if (m_Count >= kCapacity)
    {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Too many static vertex formats: at most %d can be registered", kCapacity);
        ErrorString(message);
        return false;
    }
    m_Handles[m_Count++] = handle;
    return true;
}

void StaticVertexFormatList::Resolve(VertexFormatManager& manager)
{
    for (std::int64_t i = 0; i < m_Count; ++i)
    {
        ChannelInfoArray packed = {};
        BuildSingleStreamChannelLayout(m_Handles[i]->channelMask, kDefaultChannelFormats, packed);
        VertexChannelLayout layout[8] = {};
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            const ChannelInfo& info = packed.channels[channel];
            layout[channel] = {info.stream, info.offset, info.format, info.dimension};
        }
        m_Handles[i]->format = manager.GetVertexFormat(layout);
    }
}

void StaticVertexFormatList::ForgetFormatsOf(VertexFormatManager& manager)
{
    for (std::int64_t i = 0; i < m_Count; ++i)
        if (m_Handles[i]->format != nullptr && manager.Holds(m_Handles[i]->format))
            m_Handles[i]->format = nullptr;
}

StaticVertexFormatList& GetStaticVertexFormatList()
{
    return s_List;
}

bool RegisterStaticVertexFormat(StaticVertexFormat* handle, std::uint32_t channelMask)
{
    return s_List.Register(handle, channelMask);
}

void ResolveStaticVertexFormats()
{
    s_List.Resolve(GetVertexFormatManager());
}
