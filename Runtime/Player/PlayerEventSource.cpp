#include "Runtime/Player/PlayerEventSource.h"

namespace
{
PlayerEventSource* s_EventSource = nullptr;
}

void SetPlayerEventSource(PlayerEventSource* source)
{
    s_EventSource = source;
}

PlayerEventSource* GetPlayerEventSource()
{
    return s_EventSource;
}
