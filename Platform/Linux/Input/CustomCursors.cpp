#include "Platform/Linux/Input/CustomCursors.h"

#include <cmath>
#include <cstring>
#include <map>

#include "Platform/Linux/Window/SDLWindows.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The textures' cursors, keyed by the texture's instance ID.
using CursorCache = std::map<std::int32_t, CursorInfo, std::less<std::int32_t>,
                             stl_allocator<std::pair<const std::int32_t, CursorInfo>, kMemInput>>;

struct CursorManager
{
    CursorInfo defaultCursor;
    CursorInfo currentCursor;
    bool defaultIsSystemCursor = false;
    CursorCache cache;
};

CursorManager* s_Cursors = nullptr;

CursorManager& Cursors()
{
    if (s_Cursors == nullptr)
        s_Cursors = MOXEL_NEW(CursorManager, kMemInput);
    return *s_Cursors;
}

constexpr float kHotspotTolerance = 0.000001f;

bool SameHotspot(const Vector2f& a, const Vector2f& b)
{
    return std::fabs(a.x - b.x) <= kHotspotTolerance && std::fabs(a.y - b.y) <= kHotspotTolerance;
}

Texture2D* TextureOfInstanceID(std::int32_t id)
{
    if (id == 0)
        return nullptr;
    return static_cast<Texture2D*>(InstanceIDToObjectOfType(id, TypeOf<Texture2D>()));
}

bool SuitsMode(const CursorInfo& info, int mode)
{
    if (mode == kCursorModeHardware)
        return info.cursor != nullptr;
    if (mode == kCursorModeSoftware)
        return info.texture != 0 && TextureOfInstanceID(info.texture) != nullptr;
    return true;
}

bool IsCached(const CursorManager& cursors, const SDL_Cursor* cursor)
{
    for (const auto& [key, info] : cursors.cache)
    {
        if (info.cursor == cursor)
            return true;
    }
    return false;
}

// The texture's pixels as RGBA rows, top row first; false when they cannot be read.
bool ReadCursorPixels(const Texture2D& texture, dynamic_array<ColorRGBA32>& pixels)
{
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    if (width <= 0 || height <= 0 || !pixels.resize(static_cast<std::size_t>(width) * height))
        return false;
    if (!texture.GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())))
        return false;
    // Textures keep their bottom row first; a cursor image starts at its top.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        for (int x = 0; x < width; ++x)
            std::swap(pixels[static_cast<std::size_t>(top) * width + x],
                      pixels[static_cast<std::size_t>(bottom) * width + x]);
    }
    return true;
}
} // namespace

CursorInfo CreateCursorInfo(Texture2D* texture, const Vector2f& hotspot, int mode)
{
    CursorInfo info;
    info.hotspot = hotspot;
    if (mode == kCursorModeSoftware)
    {
        info.texture = texture != nullptr ? texture->GetInstanceID() : 0;
        return info;
    }
    if (texture == nullptr)
        return info;
    dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
    if (!ReadCursorPixels(*texture, pixels))
        return info;
    const int width = texture->GetDataWidth();
    SDL_Surface* surface = CreateCursorSurface(pixels.data(), width, texture->GetDataHeight(), 32, width * 4,
                                               0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u);
    info.cursor = CreateColorCursor(surface, static_cast<int>(hotspot.x), static_cast<int>(hotspot.y));
    FreeCursorSurface(surface);
    return info;
}

void SetCursor(Texture2D* texture, const Vector2f& hotspot, int mode)
{
    if (mode != kCursorModeHardware && mode != kCursorModeSoftware)
    {
        ErrorString(FormatString("Cursor mode %d is not known; the hardware cursor is used.", mode).c_str());
        mode = kCursorModeHardware;
    }
    CursorManager& cursors = Cursors();
    if (texture == nullptr)
    {
        SetCurrentCursor(cursors.defaultCursor.cursor);
        cursors.currentCursor = cursors.defaultCursor;
        return;
    }
    const std::int32_t key = texture->GetInstanceID();
    auto found = cursors.cache.find(key);
    SDL_Cursor* replaced = nullptr;
    if (found == cursors.cache.end() || !SuitsMode(found->second, mode) ||
        !SameHotspot(found->second.hotspot, hotspot))
    {
        if (found != cursors.cache.end())
        {
            replaced = found->second.cursor;
            cursors.cache.erase(found);
        }
        found = cursors.cache.emplace(key, CreateCursorInfo(texture, hotspot, mode)).first;
    }
    cursors.currentCursor = found->second;
    if (mode == kCursorModeHardware)
        SetCurrentCursor(cursors.currentCursor.cursor);
    else
        ShowSDLCursor(false);
    // The replaced cursor is given back once nothing shows or keeps it.
    if (replaced != nullptr && replaced != cursors.defaultCursor.cursor &&
        replaced != cursors.currentCursor.cursor && replaced != GetCurrentCursor())
        FreeCursor(replaced);
}

void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot)
{
    CursorManager& cursors = Cursors();
    const CursorInfo previous = cursors.defaultCursor;
    const bool previousWasSystem = cursors.defaultIsSystemCursor;
    if (texture != nullptr)
    {
        cursors.defaultCursor = CreateCursorInfo(texture, hotspot, kCursorModeHardware);
        cursors.defaultIsSystemCursor = false;
    }
    else
    {
        cursors.defaultCursor = CursorInfo();
        cursors.defaultCursor.cursor = GetCurrentCursor();
        cursors.defaultIsSystemCursor = true;
    }
    cursors.currentCursor = cursors.defaultCursor;
    SetCurrentCursor(cursors.defaultCursor.cursor);
    // A default made from a texture before is given back unless a cache entry or SDL still has it.
    if (!previousWasSystem && previous.cursor != nullptr && previous.cursor != cursors.defaultCursor.cursor &&
        previous.cursor != GetCurrentCursor() && !IsCached(cursors, previous.cursor))
        FreeCursor(previous.cursor);
}

Texture2D* GetCurrentCursorTexture()
{
    return TextureOfInstanceID(Cursors().currentCursor.texture);
}

Vector2f GetCurrentCursorHotspot()
{
    return Cursors().currentCursor.hotspot;
}

void CleanupCursors()
{
    if (s_Cursors == nullptr)
        return;
    if (!s_Cursors->defaultIsSystemCursor && s_Cursors->defaultCursor.cursor != nullptr &&
        !IsCached(*s_Cursors, s_Cursors->defaultCursor.cursor))
        FreeCursor(s_Cursors->defaultCursor.cursor);
    for (const auto& [key, info] : s_Cursors->cache)
        FreeCursor(info.cursor);
    MOXEL_DELETE(s_Cursors, kMemInput);
    s_Cursors = nullptr;
}
