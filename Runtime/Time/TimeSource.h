#pragma once
// The startup clock that every time in the engine is read from, and the pair of clock and sleep
// the time manager paces frames with. The startup clock counts seconds as a double since its first
// reading, on the monotonic clock: changes of the system time (a daylight-saving step, a clock set
// back by the network) never move it. Any thread may read it.

// Seconds since the first call; the first call returns 0.
double TimeSinceStartup();

// A clock in seconds and a sleep for a number of seconds, each given the user data.
struct TimeSource
{
    double (*now)(void* userData);
    void (*sleep)(double seconds, void* userData);
    void* userData;
};

// TimeSinceStartup with the thread sleep.
TimeSource GetStartupTimeSource();
