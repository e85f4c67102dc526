#include "Runtime/ScriptBindings/RectOffsetBindings.h"

#include <cstdint>

#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"

namespace
{
RectOffset& Self(ScriptingObjectPtr self)
{
    return GetScriptingNativeBlockOrRaise<RectOffset>(self);
}

void RectOffset_Init(ScriptingObjectPtr self)
{
    MakeScriptingNativeBlock<RectOffset>(self, "rectangle offset");
}

void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    FreeScriptingNativeBlock<RectOffset>(self);
}

template <std::int32_t RectOffset::*kEdge>
std::int32_t GetEdge(ScriptingObjectPtr self)
{
    return Self(self).*kEdge;
}

template <std::int32_t RectOffset::*kEdge>
void SetEdge(ScriptingObjectPtr self, std::int32_t value)
{
    Self(self).*kEdge = value;
}

#define OFFSET_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.RectOffset::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    OFFSET_CALL("Init", RectOffset_Init),
    OFFSET_CALL("Cleanup", RectOffset_Cleanup),
    OFFSET_CALL("get_left", GetEdge<&RectOffset::m_Left>),
    OFFSET_CALL("set_left", SetEdge<&RectOffset::m_Left>),
    OFFSET_CALL("get_right", GetEdge<&RectOffset::m_Right>),
    OFFSET_CALL("set_right", SetEdge<&RectOffset::m_Right>),
    OFFSET_CALL("get_top", GetEdge<&RectOffset::m_Top>),
    OFFSET_CALL("set_top", SetEdge<&RectOffset::m_Top>),
    OFFSET_CALL("get_bottom", GetEdge<&RectOffset::m_Bottom>),
    OFFSET_CALL("set_bottom", SetEdge<&RectOffset::m_Bottom>),
};

#undef OFFSET_CALL
} // namespace

void RegisterRectOffsetBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
