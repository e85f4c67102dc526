#include "Runtime/BaseClasses/GameClock.h"

namespace
{
GameClockReader s_Reader = nullptr;
}

void SetGameClockReader(GameClockReader reader)
{
    s_Reader = reader;
}

GameClockReadings ReadGameClocks()
{
    return s_Reader != nullptr ? s_Reader() : GameClockReadings();
}
