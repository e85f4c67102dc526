#pragma once
// Test helper: the player's working colour space (0 gamma, 1 linear) as the property stores see
// it, for the scope of one test.

#include "Runtime/Math/ActiveColorSpace.h"

class ScopedColorSpace
{
public:
    explicit ScopedColorSpace(int space)
    {
        Space() = space;
        SetActiveColorSpaceQuery(&Query);
    }
    ~ScopedColorSpace() { SetActiveColorSpaceQuery(nullptr); }
    ScopedColorSpace(const ScopedColorSpace&) = delete;
    ScopedColorSpace& operator=(const ScopedColorSpace&) = delete;

private:
    static int& Space()
    {
        static int space = 0;
        return space;
    }
    static int Query() { return Space(); }
};
