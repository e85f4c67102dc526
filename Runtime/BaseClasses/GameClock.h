#pragma once
// The clocks the object model reads (its delayed calls run by them). They belong to the time
// manager, which sits above the object model and installs the reader when it starts up; without a
// reader every clock reads 0, as a new time manager's would. Main thread only.

#include <cstdint>

struct GameClockReadings
{
    double fixedTime = 0.0; // the fixed-step clock
    double frameTime = 0.0; // the frame clock
    double curTime = 0.0;   // the fixed-step clock inside a fixed step, the frame clock otherwise
    std::int32_t frameCount = 0;
};

using GameClockReader = GameClockReadings (*)();

// Null removes the reader.
void SetGameClockReader(GameClockReader reader);
GameClockReadings ReadGameClocks();
