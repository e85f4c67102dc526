#include "Runtime/GfxDevice/Threaded/GfxCommands.h"

bool IsKnownGfxCommand(std::uint32_t id)
{
    if (id < kGfxCommandFirst || id > kGfxCommandLast)
        return false;
    // The gaps of the id range: ids retired or never given out.
    const struct
    {
        std::uint32_t first;
        std::uint32_t last;
    } kGaps[] = {{10021, 10025}, {10028, 10029}, {10040, 10040}, {10045, 10045}, {10089, 10089},
                 {10117, 10117}, {10125, 10132}, {10138, 10146}, {10172, 10172}};
    for (const auto& gap : kGaps)
    {
        if (id >= gap.first && id <= gap.last)
            return false;
    }
    return true;
}
