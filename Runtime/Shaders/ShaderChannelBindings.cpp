#include "Runtime/Shaders/ShaderChannelBindings.h"

void ParserBindChannels::Bind(std::int32_t source, std::int32_t target)
{
    if (target != -1)
    {
        ShaderBindChannel* existing = nullptr;
        for (ShaderBindChannel& channel : m_Channels)
            if (channel.target == target)
            {
                existing = &channel;
                break;
            }
        if (existing != nullptr)
            existing->source = source;
        else
            m_Channels.push_back(ShaderBindChannel{source, target});
    }
    // Sources come from data: a negative one names no channel and must not become a shift.
    if (source >= 0)
        m_SourceMap |= std::uint32_t(1) << (static_cast<std::uint32_t>(source) & 31u);
}
