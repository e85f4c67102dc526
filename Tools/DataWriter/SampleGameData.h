#pragma once
// What the sample game's data holds (Samples/): its script classes, its two levels, the values
// each mover of the first level is written with and the colour its camera clears with. The data writer writes them, and the end-to-end
// test compares what the game reports with them.

#include <cstdio>
#include <string>

namespace samplegame
{
constexpr const char kAssemblyName[] = "Assembly-CSharp.dll";
constexpr const char kNamespace[] = "MoxelSample";
constexpr const char* const kScriptClasses[] = {"Mover", "SampleController", "Survivor", "Quitter"};
constexpr const char kFirstScenePath[] = "Assets/Scenes/Movers.moxel";
constexpr const char kSecondScenePath[] = "Assets/Scenes/Quit.moxel";

// The first level's camera clears the screen with this colour: (51, 102, 153) on screen.
constexpr float kCameraBackground[3] = {0.2f, 0.4f, 0.6f};
constexpr long kCameraBackgroundPixel = 0x336699;

constexpr int kMoverCount = 300;
// The first movers log their first callbacks.
constexpr int kWatchedMovers = 2;
constexpr int kFramesInFirstLevel = 60;
constexpr float kCoroutineWait = 0.05f;
constexpr int kThrowAtFrame = 3;
constexpr int kFramesBeforeQuit = 30;

enum MoverKind
{
    kOrbit = 0,
    kBob = 1,
    kStill = 2,
};

struct MoverValues
{
    std::string label;
    float speed;
    float offset[3];
    int kind;
    int steps[3];
    // The index of the mover its partner field names.
    int partner;
    float radius;
    int laps;
    bool watched;
};

inline std::string MoverLabel(int index)
{
    char text[16];
    std::snprintf(text, sizeof(text), "Mover-%03d", index);
    return text;
}

// Values of several bit patterns and signs, every one exact in a float.
inline MoverValues MoverValuesOf(int index)
{
    MoverValues values;
    values.label = MoverLabel(index);
    values.speed = 0.5f + static_cast<float>(index % 7) * 0.25f;
    values.offset[0] = static_cast<float>(index % 20) * 1.5f;
    // From 0 rather than scaled, so that index 0 gives +0, as a script writes it.
    values.offset[1] = 0.0f - 0.125f * static_cast<float>(index % 3);
    values.offset[2] = static_cast<float>(index / 20) * 2.0f;
    values.kind = index % 3;
    values.steps[0] = index;
    values.steps[1] = -index;
    values.steps[2] = index * 1000;
    values.partner = (index + 1) % kMoverCount;
    values.radius = 1.0f + static_cast<float>(index % 4) * 0.5f;
    values.laps = index % 5;
    values.watched = index < kWatchedMovers;
    return values;
}
} // namespace samplegame
