#include "Runtime/ScriptBindings/LineRendererBindings.h"

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"

namespace
{
LineRenderer& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<LineRenderer>(self);
}

const LineParameters& Parameters(ScriptingObjectPtr self)
{
    return Self(self).GetParameters();
}

// The renderer's own settings block to write into; a copy that cannot be made raises.
LineParameters& Writable(ScriptingObjectPtr self)
{
    LineParameters* parameters = Self(self).GetWritableParameters();
    if (parameters == nullptr)
        RaiseInvalidOperationException("The line's settings could not be copied");
    return *parameters;
}

// A new managed object of the engine class holding a native block of T that is a copy of value.
template <class T>
ScriptingObjectPtr NewWrappedCopy(const char* className, const T& value)
{
    ScriptingClassPtr klass = GetMonoManager()->GetEngineClass(className, false);
    ScriptingObjectPtr object = klass != nullptr ? NewScriptingObject(klass) : nullptr;
    if (object == nullptr)
        RaiseInvalidOperationException("The %s could not be made", className);
    MakeScriptingNativeBlock<T>(object, className) = value;
    return object;
}

float LineRenderer_get_startWidth(ScriptingObjectPtr self)
{
    return GetLineStartWidth(Parameters(self));
}
void LineRenderer_set_startWidth(ScriptingObjectPtr self, float width)
{
    SetLineStartWidth(Writable(self), width);
}
float LineRenderer_get_endWidth(ScriptingObjectPtr self)
{
    return GetLineEndWidth(Parameters(self));
}
void LineRenderer_set_endWidth(ScriptingObjectPtr self, float width)
{
    SetLineEndWidth(Writable(self), width);
}
float LineRenderer_get_widthMultiplier(ScriptingObjectPtr self)
{
    return Parameters(self).widthMultiplier;
}
void LineRenderer_set_widthMultiplier(ScriptingObjectPtr self, float value)
{
    Writable(self).widthMultiplier = value;
}

ScriptingObjectPtr LineRenderer_get_widthCurve(ScriptingObjectPtr self)
{
    return NewWrappedCopy<AnimationCurve>("AnimationCurve", Parameters(self).widthCurve);
}
void LineRenderer_set_widthCurve(ScriptingObjectPtr self, ScriptingObjectPtr curve)
{
    Self(self);
    if (curve == nullptr)
        RaiseNullReferenceExceptionFormatted("Setting a NULL widthCurve is not valid");
    const AnimationCurve& source = GetScriptingNativeBlockOrRaise<AnimationCurve>(curve);
    LineParameters& parameters = Writable(self);
    parameters.widthCurve = source;
    parameters.widthCurve.InvalidateCache();
}
ScriptingObjectPtr LineRenderer_get_colorGradient(ScriptingObjectPtr self)
{
    return NewWrappedCopy<Gradient>("Gradient", Parameters(self).colorGradient);
}
void LineRenderer_set_colorGradient(ScriptingObjectPtr self, ScriptingObjectPtr gradient)
{
    Self(self);
    if (gradient == nullptr)
        RaiseNullReferenceExceptionFormatted("Setting a NULL colorGradient is not valid");
    const Gradient& source = GetScriptingNativeBlockOrRaise<Gradient>(gradient);
    Writable(self).colorGradient = source;
}

void LineRenderer_INTERNAL_get_startColor(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = GetLineStartColor(Parameters(self));
}
void LineRenderer_INTERNAL_set_startColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    SetLineStartColor(Writable(self), *color);
}
void LineRenderer_INTERNAL_get_endColor(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = GetLineEndColor(Parameters(self));
}
void LineRenderer_INTERNAL_set_endColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    SetLineEndColor(Writable(self), *color);
}

int LineRenderer_get_positionCount(ScriptingObjectPtr self)
{
    return Self(self).GetPositionCount();
}
void LineRenderer_set_positionCount(ScriptingObjectPtr self, int count)
{
    Self(self).SetPositionCount(count);
}
void LineRenderer_INTERNAL_CALL_SetPosition(ScriptingObjectPtr self, int index, const Vector3f* position)
{
    Self(self).SetPosition(index, *position);
}
void LineRenderer_INTERNAL_CALL_GetPosition(ScriptingObjectPtr self, int index, Vector3f* out)
{
    *out = Self(self).GetPosition(index);
}
void LineRenderer_SetPositions(ScriptingObjectPtr self, ScriptingArrayPtr positions)
{
    LineRenderer& line = Self(self);
    if (positions == nullptr)
        RaiseArgumentException("positions is null");
    line.SetPositions(static_cast<const Vector3f*>(GetScriptingArrayFirstElementAddress(positions)),
                      GetArrayLength(positions));
}
int LineRenderer_GetPositions(ScriptingObjectPtr self, ScriptingArrayPtr positions)
{
    const LineRenderer& line = Self(self);
    if (positions == nullptr)
        RaiseArgumentException("positions is null");
    return line.GetPositions(static_cast<Vector3f*>(GetScriptingArrayFirstElementAddress(positions)),
                             GetArrayLength(positions));
}

bool LineRenderer_get_useWorldSpace(ScriptingObjectPtr self)
{
    return Self(self).GetUseWorldSpace();
}
void LineRenderer_set_useWorldSpace(ScriptingObjectPtr self, bool value)
{
    Self(self).SetUseWorldSpace(value);
}
bool LineRenderer_get_loop(ScriptingObjectPtr self)
{
    return Self(self).GetLoop();
}
void LineRenderer_set_loop(ScriptingObjectPtr self, bool value)
{
    Self(self).SetLoop(value);
}

int LineRenderer_get_numCornerVertices(ScriptingObjectPtr self)
{
    return Parameters(self).numCornerVertices;
}
void LineRenderer_set_numCornerVertices(ScriptingObjectPtr self, int value)
{
    Writable(self).numCornerVertices = value;
}
int LineRenderer_get_numCapVertices(ScriptingObjectPtr self)
{
    return Parameters(self).numCapVertices;
}
void LineRenderer_set_numCapVertices(ScriptingObjectPtr self, int value)
{
    Writable(self).numCapVertices = value;
}
int LineRenderer_get_textureMode(ScriptingObjectPtr self)
{
    return Parameters(self).textureMode;
}
void LineRenderer_set_textureMode(ScriptingObjectPtr self, int value)
{
    Writable(self).textureMode = value;
}
int LineRenderer_get_alignment(ScriptingObjectPtr self)
{
    return Parameters(self).alignment;
}
void LineRenderer_set_alignment(ScriptingObjectPtr self, int value)
{
    Writable(self).alignment = value;
}
bool LineRenderer_get_generateLightingData(ScriptingObjectPtr self)
{
    return Parameters(self).generateLightingData;
}
void LineRenderer_set_generateLightingData(ScriptingObjectPtr self, bool value)
{
    Writable(self).generateLightingData = value;
}

#define LINE_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.LineRenderer::" name, native)
const ScriptingInternalCall kLineRendererCalls[] = {
    LINE_CALL("get_startWidth", LineRenderer_get_startWidth),
    LINE_CALL("set_startWidth", LineRenderer_set_startWidth),
    LINE_CALL("get_endWidth", LineRenderer_get_endWidth),
    LINE_CALL("set_endWidth", LineRenderer_set_endWidth),
    LINE_CALL("get_widthMultiplier", LineRenderer_get_widthMultiplier),
    LINE_CALL("set_widthMultiplier", LineRenderer_set_widthMultiplier),
    LINE_CALL("get_widthCurve", LineRenderer_get_widthCurve),
    LINE_CALL("set_widthCurve", LineRenderer_set_widthCurve),
    LINE_CALL("get_colorGradient", LineRenderer_get_colorGradient),
    LINE_CALL("set_colorGradient", LineRenderer_set_colorGradient),
    LINE_CALL("INTERNAL_get_startColor", LineRenderer_INTERNAL_get_startColor),
    LINE_CALL("INTERNAL_set_startColor", LineRenderer_INTERNAL_set_startColor),
    LINE_CALL("INTERNAL_get_endColor", LineRenderer_INTERNAL_get_endColor),
    LINE_CALL("INTERNAL_set_endColor", LineRenderer_INTERNAL_set_endColor),
    LINE_CALL("get_positionCount", LineRenderer_get_positionCount),
    LINE_CALL("get_numPositions", LineRenderer_get_positionCount),
    LINE_CALL("set_positionCount", LineRenderer_set_positionCount),
    LINE_CALL("set_numPositions", LineRenderer_set_positionCount),
    LINE_CALL("INTERNAL_CALL_SetPosition", LineRenderer_INTERNAL_CALL_SetPosition),
    LINE_CALL("INTERNAL_CALL_GetPosition", LineRenderer_INTERNAL_CALL_GetPosition),
    LINE_CALL("SetPositions", LineRenderer_SetPositions),
    LINE_CALL("GetPositions", LineRenderer_GetPositions),
    LINE_CALL("get_useWorldSpace", LineRenderer_get_useWorldSpace),
    LINE_CALL("set_useWorldSpace", LineRenderer_set_useWorldSpace),
    LINE_CALL("get_loop", LineRenderer_get_loop),
    LINE_CALL("set_loop", LineRenderer_set_loop),
    LINE_CALL("get_numCornerVertices", LineRenderer_get_numCornerVertices),
    LINE_CALL("set_numCornerVertices", LineRenderer_set_numCornerVertices),
    LINE_CALL("get_numCapVertices", LineRenderer_get_numCapVertices),
    LINE_CALL("set_numCapVertices", LineRenderer_set_numCapVertices),
    LINE_CALL("get_textureMode", LineRenderer_get_textureMode),
    LINE_CALL("set_textureMode", LineRenderer_set_textureMode),
    LINE_CALL("get_alignment", LineRenderer_get_alignment),
    LINE_CALL("set_alignment", LineRenderer_set_alignment),
    LINE_CALL("get_generateLightingData", LineRenderer_get_generateLightingData),
    LINE_CALL("set_generateLightingData", LineRenderer_set_generateLightingData),
};
#undef LINE_CALL
} // namespace

void RegisterLineRendererBindings()
{
    RegisterScriptingInternalCalls(kLineRendererCalls);
}
