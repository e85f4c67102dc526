#include "Runtime/Networking/Transport/KestConfig.h"

#include "Runtime/Logging/LogAssert.h"

int KestConnectionConfig::AddChannel(int qosType)
{
    if (channels.size() >= static_cast<std::size_t>(kKestMaxChannels))
    {
        ErrorString("exceeded channel limit, maximum allowed channels is 255");
        return -1;
    }
    if (qosType < kKestUnreliable || qosType > kKestReliableFragmentedSequenced)
    {
        ErrorString("unknown channel quality of service");
        return -1;
    }
    channels.push_back(static_cast<std::uint8_t>(qosType));
    return static_cast<int>(channels.size()) - 1;
}

bool KestConnectionConfig::IsFragmented(int channel) const
{
    switch (channels[static_cast<std::size_t>(channel)])
    {
    case kKestUnreliableFragmented:
    case kKestReliableFragmented:
    case kKestUnreliableFragmentedSequenced:
    case kKestReliableFragmentedSequenced:
        return true;
    default:
        return false;
    }
}

bool KestConnectionConfig::IsReliable(int channel) const
{
    switch (channels[static_cast<std::size_t>(channel)])
    {
    case kKestUnreliable:
    case kKestUnreliableFragmented:
    case kKestUnreliableSequenced:
    case kKestStateUpdate:
    case kKestUnreliableFragmentedSequenced:
        return false;
    default:
        return true;
    }
}
