#pragma once
// Test helpers for GUI styles: a style with every stored member set away from its default, and a
// member-by-member comparison (the clip offset included, since no read may touch it).

#include <string>

#include "Runtime/IMGUI/GUIStyle.h"

inline GUIStyle MakeDistinctStyle()
{
    GUIStyle style;
    style.m_Name = core::string("box");
    GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        states[i]->m_Background.m_InstanceID = 10 + i;
        states[i]->m_TextColor = GUIStyleTextColor(0.125f * i, 0.5f, 0.25f + i, 0.75f);
    }
    RectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    for (int i = 0; i < 4; ++i)
        *offsets[i] = RectOffset{i + 1, -(i + 2), 4 * i, 100 + i};
    style.m_Font.m_InstanceID = -7;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 3;
    style.m_ContentOffset = Vector2f(1.5f, -2.25f);
    style.m_FixedWidth = 64.0f;
    style.m_FixedHeight = 0.5f;
    style.m_FontSize = 18;
    style.m_FontStyle = 2;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

// The differing members by name, empty when the styles are alike.
inline std::string DescribeStyleDifferences(const GUIStyle& a, const GUIStyle& b)
{
    std::string out;
    auto check = [&out](bool same, const char* name)
    {
        if (!same)
            out += std::string(name) + " ";
    };
    auto sameState = [](const GUIStyleState& x, const GUIStyleState& y)
    { return x.m_Background.m_InstanceID == y.m_Background.m_InstanceID && x.m_TextColor == y.m_TextColor; };
    auto sameOffset = [](const RectOffset& x, const RectOffset& y) {
        return x.m_Left == y.m_Left && x.m_Right == y.m_Right && x.m_Top == y.m_Top &&
               x.m_Bottom == y.m_Bottom;
    };
    check(a.m_Name == b.m_Name, "m_Name");
    check(sameState(a.m_Normal, b.m_Normal), "m_Normal");
    check(sameState(a.m_Hover, b.m_Hover), "m_Hover");
    check(sameState(a.m_Active, b.m_Active), "m_Active");
    check(sameState(a.m_Focused, b.m_Focused), "m_Focused");
    check(sameState(a.m_OnNormal, b.m_OnNormal), "m_OnNormal");
    check(sameState(a.m_OnHover, b.m_OnHover), "m_OnHover");
    check(sameState(a.m_OnActive, b.m_OnActive), "m_OnActive");
    check(sameState(a.m_OnFocused, b.m_OnFocused), "m_OnFocused");
    check(sameOffset(a.m_Border, b.m_Border), "m_Border");
    check(sameOffset(a.m_Margin, b.m_Margin), "m_Margin");
    check(sameOffset(a.m_Padding, b.m_Padding), "m_Padding");
    check(sameOffset(a.m_Overflow, b.m_Overflow), "m_Overflow");
    check(a.m_Font.m_InstanceID == b.m_Font.m_InstanceID, "m_Font");
    check(a.m_Alignment == b.m_Alignment, "m_Alignment");
    check(a.m_WordWrap == b.m_WordWrap, "m_WordWrap");
    check(a.m_RichText == b.m_RichText, "m_RichText");
    check(a.m_TextClipping == b.m_TextClipping, "m_TextClipping");
    check(a.m_ImagePosition == b.m_ImagePosition, "m_ImagePosition");
    check(a.m_ContentOffset.x == b.m_ContentOffset.x && a.m_ContentOffset.y == b.m_ContentOffset.y,
          "m_ContentOffset");
    check(a.m_ClipOffset.x == b.m_ClipOffset.x && a.m_ClipOffset.y == b.m_ClipOffset.y, "clip offset");
    check(a.m_FixedWidth == b.m_FixedWidth, "m_FixedWidth");
    check(a.m_FixedHeight == b.m_FixedHeight, "m_FixedHeight");
    check(a.m_FontSize == b.m_FontSize, "m_FontSize");
    check(a.m_FontStyle == b.m_FontStyle, "m_FontStyle");
    check(a.m_StretchWidth == b.m_StretchWidth, "m_StretchWidth");
    check(a.m_StretchHeight == b.m_StretchHeight, "m_StretchHeight");
    return out;
}
