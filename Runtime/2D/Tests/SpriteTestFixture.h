#pragma once
// Test helper for sprites: the texture fixture with the Sprite body attached, sprites made through
// the type registry and placed on a texture rectangle, and alpha images drawn from rows of text
// ('#' opaque, '.' transparent; the first string is row 0).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/2D/Sprite.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"

class SpriteTest : public TextureTest
{
protected:
    void RegisterMoreFactories() override { ASSERT_TRUE(RegisterSpriteFactory()); }
    void UnregisterMoreFactories() override { AttachCoreClassFactory(213, nullptr, 0); }

    // An Alpha8 texture of the rows.
    Texture2D* MakeAlphaTexture(const std::vector<std::string>& rows)
    {
        std::vector<std::uint8_t> bytes;
        for (const std::string& row : rows)
            for (char c : row)
                bytes.push_back(c == '#' ? 255 : 0);
        const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
        return MakeTexture(width, static_cast<int>(rows.size()), kTexFormatAlpha8, bytes);
    }

    // A w x h block of '#' at (x, y) on a width x height field of '.'.
    static std::vector<std::string> Block(int width, int height, int x, int y, int w, int h)
    {
        std::vector<std::string> rows(static_cast<size_t>(height),
                                      std::string(static_cast<size_t>(width), '.'));
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = '#';
        return rows;
    }

    static void Cut(std::vector<std::string>& rows, int x, int y, int w, int h)
    {
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = '.';
    }

    Sprite* MakeSprite(Texture2D* texture, const Rectf& rect, Vector2f pivot, float pixelsToUnits)
    {
        Sprite* sprite = Produce<Sprite>();
        if (sprite == nullptr)
            return nullptr;
        sprite->SetRect(rect);
        sprite->SetPivot(pivot);
        sprite->SetPixelsToUnits(pixelsToUnits);
        sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
        return sprite;
    }

    static Rectf MakeRect(float x, float y, float width, float height)
    {
        Rectf rect;
        rect.x = x;
        rect.y = y;
        rect.width = width;
        rect.height = height;
        return rect;
    }
};
