#include "Runtime/ScriptBindings/GUIStyleBindings.h"

#include <cstdint>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/ScriptBindings/IMGUIScriptingClasses.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"
#include "Runtime/ScriptBindings/ScriptingTexts.h"

namespace
{
// In declaration order, as the managed side numbers them.
GUIStyleState GUIStyle::*const kStates[] = {
    &GUIStyle::m_Normal,   &GUIStyle::m_Hover,   &GUIStyle::m_Active,   &GUIStyle::m_Focused,
    &GUIStyle::m_OnNormal, &GUIStyle::m_OnHover, &GUIStyle::m_OnActive, &GUIStyle::m_OnFocused};
RectOffset GUIStyle::*const kOffsets[] = {&GUIStyle::m_Border, &GUIStyle::m_Margin, &GUIStyle::m_Padding,
                                          &GUIStyle::m_Overflow};

GUIStyle& Self(ScriptingObjectPtr self)
{
    return GetScriptingNativeBlockOrRaise<GUIStyle>(self);
}

void GUIStyle_Init(ScriptingObjectPtr self)
{
    MakeScriptingNativeBlock<GUIStyle>(self, "GUI style");
}

void GUIStyle_Cleanup(ScriptingObjectPtr self)
{
    FreeScriptingNativeBlock<GUIStyle>(self);
}

// The member of that index; IndexOutOfRangeException for another index.
template <typename Member, std::size_t kCount>
void* MemberAddress(ScriptingObjectPtr self, std::int32_t index, Member GUIStyle::*const (&members)[kCount],
                    const char* what)
{
    GUIStyle& style = Self(self);
    if (index < 0 || static_cast<std::size_t>(index) >= kCount)
        RaiseIndexOutOfRangeException("A GUI style has no %s %d", what, index);
    return &(style.*members[index]);
}

void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, std::int32_t index)
{
    return MemberAddress(self, index, kStates, "state");
}

void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, std::int32_t index)
{
    return MemberAddress(self, index, kOffsets, "offset");
}

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    return ScriptingTextOf(Self(self).m_Name);
}

void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    Self(self).m_Name = EngineTextOf(value);
}

std::int32_t GUIStyle_get_fontSize(ScriptingObjectPtr self)
{
    return Self(self).m_FontSize;
}

void GUIStyle_set_fontSize(ScriptingObjectPtr self, std::int32_t value)
{
    Self(self).m_FontSize = value;
}

bool GUIStyle_get_wordWrap(ScriptingObjectPtr self)
{
    return Self(self).m_WordWrap;
}

void GUIStyle_set_wordWrap(ScriptingObjectPtr self, ScriptingBool value)
{
    Self(self).m_WordWrap = value != 0;
}

GUIStyleState& State(ScriptingObjectPtr self)
{
    return GetScriptingNativeBlockOrRaise<GUIStyleState>(self);
}

void GUIStyleState_Init(ScriptingObjectPtr self)
{
    MakeScriptingNativeBlock<GUIStyleState>(self, "GUI style state");
}

void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    FreeScriptingNativeBlock<GUIStyleState>(self);
}

void GUIStyleState_get_textColor(ScriptingObjectPtr self, ColorRGBAf* value)
{
    *value = State(self).m_TextColor;
}

void GUIStyleState_set_textColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    static_cast<ColorRGBAf&>(State(self).m_TextColor) = *value;
}

#define STYLE_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.GUIStyle::" name, native)
#define STATE_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.GUIStyleState::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    STYLE_CALL("Init", GUIStyle_Init),
    STYLE_CALL("Cleanup", GUIStyle_Cleanup),
    STYLE_CALL("INTERNAL_CALL_GetStyleStatePtr", GUIStyle_GetStyleStatePtr),
    STYLE_CALL("INTERNAL_CALL_GetRectOffsetPtr", GUIStyle_GetRectOffsetPtr),
    STYLE_CALL("GetNativeName", GUIStyle_get_name),
    STYLE_CALL("SetNativeName", GUIStyle_set_name),
    STYLE_CALL("get_fontSize", GUIStyle_get_fontSize),
    STYLE_CALL("set_fontSize", GUIStyle_set_fontSize),
    STYLE_CALL("get_wordWrap", GUIStyle_get_wordWrap),
    STYLE_CALL("set_wordWrap", GUIStyle_set_wordWrap),
    STATE_CALL("Init", GUIStyleState_Init),
    STATE_CALL("Cleanup", GUIStyleState_Cleanup),
    STATE_CALL("INTERNAL_get_textColor", GUIStyleState_get_textColor),
    STATE_CALL("INTERNAL_set_textColor", GUIStyleState_set_textColor),
};

#undef STATE_CALL
#undef STYLE_CALL
} // namespace

void RegisterGUIStyleBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
    InstallIMGUIScriptingClasses();
}
