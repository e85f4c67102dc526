#pragma once
// The look of an immediate-mode GUI element: a name, the text colour and background of each of
// its eight interaction states, four edge offsets, a font and the layout settings. Scripts hold one
// behind MoxelEngine.GUIStyle and keep it in serialized fields. Stored as "GUIStyle" with one member
// order for every form; the clip offset is worked out while laying out and never stored.

#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"

// The composite members of a style: stored data of earlier layouts may hold them under other type
// names, which the safe reader still reads member by member.
template <class TransferFunction, typename T>
void TransferGUIStyleComposite(TransferFunction& transfer, T& data, const char* name,
                               TransferMetaFlags metaFlags = kNoMetaFlags)
{
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        transfer.TransferAcceptingOtherTypeNames(data, name);
    else
        transfer.Transfer(data, name, metaFlags);
}

// A reference from a style to an engine object, kept as its instance ID (0 = none), stored under
// the type name that Target gives.
template <class Target>
struct GUIStyleObjectReference
{
    static const char* GetTypeString() { return Target::kReferenceTypeName; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDReference(m_InstanceID, transfer);
    }

    InstanceID m_InstanceID = 0;
};

struct GUIStyleBackgroundTexture
{
    static constexpr const char* kReferenceTypeName = "PPtr<Texture2D>";
};
struct GUIStyleFont
{
    static constexpr const char* kReferenceTypeName = "PPtr<Font>";
};

// Stored members a style marks for a flow-style (one line) rendering of small value groups.
constexpr TransferMetaFlags kGUIStyleCompactValueMetaFlags = 0x200000;

// A text colour whose components are stored with meta flag 0x1, as stored styles carry them.
struct GUIStyleTextColor : ColorRGBAf
{
    using ColorRGBAf::ColorRGBAf;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", 0x1);
        transfer.Transfer(g, "g", 0x1);
        transfer.Transfer(b, "b", 0x1);
        transfer.Transfer(a, "a", 0x1);
    }
};

struct GUIStyleState
{
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferGUIStyleComposite(transfer, m_Background, "m_Background");
        TransferGUIStyleComposite(transfer, m_TextColor, "m_TextColor", kGUIStyleCompactValueMetaFlags);
    }

    GUIStyleObjectReference<GUIStyleBackgroundTexture> m_Background;
    GUIStyleTextColor m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct GUIStyle
{
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    GUIStyleObjectReference<GUIStyleFont> m_Font;
    std::int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    std::int32_t m_TextClipping = 0;
    std::int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    Vector2f m_ClipOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    std::int32_t m_FontSize = 0;
    std::int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
};

template <class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    // The string aligns after its characters; the style aligns once more (the stored form has it).
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    TransferGUIStyleComposite(transfer, m_Normal, "m_Normal");
    TransferGUIStyleComposite(transfer, m_Hover, "m_Hover");
    TransferGUIStyleComposite(transfer, m_Active, "m_Active");
    TransferGUIStyleComposite(transfer, m_Focused, "m_Focused");
    TransferGUIStyleComposite(transfer, m_OnNormal, "m_OnNormal");
    TransferGUIStyleComposite(transfer, m_OnHover, "m_OnHover");
    TransferGUIStyleComposite(transfer, m_OnActive, "m_OnActive");
    TransferGUIStyleComposite(transfer, m_OnFocused, "m_OnFocused");
    TransferGUIStyleComposite(transfer, m_Border, "m_Border");
    TransferGUIStyleComposite(transfer, m_Margin, "m_Margin");
    TransferGUIStyleComposite(transfer, m_Padding, "m_Padding");
    TransferGUIStyleComposite(transfer, m_Overflow, "m_Overflow");
    TransferGUIStyleComposite(transfer, m_Font, "m_Font");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    TransferGUIStyleComposite(transfer, m_ContentOffset, "m_ContentOffset", kGUIStyleCompactValueMetaFlags);
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}
