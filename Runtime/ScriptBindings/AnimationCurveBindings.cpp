#include "Runtime/ScriptBindings/AnimationCurveBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"

namespace
{
AnimationCurve& Curve(ScriptingObjectPtr self)
{
    return GetScriptingNativeBlockOrRaise<AnimationCurve>(self);
}

// A negative index is refused before the receiver is looked at, one past the keys after it.
AnimationCurve& CurveAtIndex(ScriptingObjectPtr self, int index, const char* what)
{
    if (index < 0)
        RaiseIndexOutOfRangeException("%s", what);
    AnimationCurve& curve = Curve(self);
    if (index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("%s", what);
    return curve;
}

void AssignKeys(AnimationCurve& curve, ScriptingArrayPtr keys)
{
    const std::uint32_t count = keys != nullptr ? GetArrayLength(keys) : 0;
    AnimationCurve::KeyframeArray& stored = curve.GetKeys();
    if (!stored.resize(count))
        RaiseInvalidOperationException("No memory for %u animation curve keys", count);
    if (count != 0)
        std::memcpy(stored.data(), GetScriptingArrayFirstElementAddress(keys), count * sizeof(Keyframe));
    curve.RemoveInvalidKeys();
    curve.InvalidateCache();
    // Every time is finite now, so the order is strict.
    std::sort(stored.begin(), stored.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.InvalidateCache();
}

void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    AssignKeys(MakeScriptingNativeBlock<AnimationCurve>(self, "animation curve"), keys);
}

void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    FreeScriptingNativeBlock<AnimationCurve>(self);
}

void AnimationCurve_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    AssignKeys(Curve(self), keys);
}

ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    const AnimationCurve& curve = Curve(self);
    const int count = curve.GetKeyCount();
    ScriptingArrayPtr keys =
        NewScriptingArray(GetCommonScriptingClasses()->keyframe, sizeof(Keyframe), static_cast<std::uint32_t>(count));
    if (keys != nullptr && count > 0)
        std::memcpy(GetScriptingArrayFirstElementAddress(keys), curve.GetKeys().data(), count * sizeof(Keyframe));
    return keys;
}

void AnimationCurve_GetKey(ScriptingObjectPtr self, int index, Keyframe* out)
{
    *out = CurveAtIndex(self, index, "GetKey").GetKey(index);
}

int AnimationCurve_get_length(ScriptingObjectPtr self)
{
    return Curve(self).GetKeyCount();
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return Curve(self).Evaluate(time);
}

int AnimationCurve_AddKey(ScriptingObjectPtr self, float time, float value)
{
    return Curve(self).AddKeySmoothed(time, value);
}

int AnimationCurve_AddKeyInternal(ScriptingObjectPtr self, const Keyframe* key)
{
    return Curve(self).AddKey(*key);
}

int AnimationCurve_MoveKey(ScriptingObjectPtr self, int index, const Keyframe* key)
{
    return CurveAtIndex(self, index, "MoveKey").MoveKey(index, *key);
}

void AnimationCurve_RemoveKey(ScriptingObjectPtr self, int index)
{
    CurveAtIndex(self, index, "RemoveKey").RemoveKeys(index, index + 1);
}

void AnimationCurve_SmoothTangents(ScriptingObjectPtr self, int index, float weight)
{
    CurveAtIndex(self, index, "SmoothTangents").SmoothTangents(index, weight);
}

int AnimationCurve_get_preWrapMode(ScriptingObjectPtr self)
{
    return Curve(self).GetPreWrapMode();
}

void AnimationCurve_set_preWrapMode(ScriptingObjectPtr self, int mode)
{
    Curve(self).SetPreWrapMode(mode);
}

int AnimationCurve_get_postWrapMode(ScriptingObjectPtr self)
{
    return Curve(self).GetPostWrapMode();
}

void AnimationCurve_set_postWrapMode(ScriptingObjectPtr self, int mode)
{
    Curve(self).SetPostWrapMode(mode);
}

#define CURVE_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.AnimationCurve::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    CURVE_CALL("Cleanup", AnimationCurve_Cleanup),
    CURVE_CALL("Evaluate", AnimationCurve_Evaluate),
    CURVE_CALL("AddKey", AnimationCurve_AddKey),
    CURVE_CALL("INTERNAL_CALL_AddKey_Internal", AnimationCurve_AddKeyInternal),
    CURVE_CALL("INTERNAL_CALL_MoveKey", AnimationCurve_MoveKey),
    CURVE_CALL("RemoveKey", AnimationCurve_RemoveKey),
    CURVE_CALL("get_length", AnimationCurve_get_length),
    CURVE_CALL("SetKeys", AnimationCurve_SetKeys),
    CURVE_CALL("INTERNAL_CALL_GetKey_Internal", AnimationCurve_GetKey),
    CURVE_CALL("GetKeys", AnimationCurve_GetKeys),
    CURVE_CALL("SmoothTangents", AnimationCurve_SmoothTangents),
    CURVE_CALL("get_preWrapMode", AnimationCurve_get_preWrapMode),
    CURVE_CALL("set_preWrapMode", AnimationCurve_set_preWrapMode),
    CURVE_CALL("get_postWrapMode", AnimationCurve_get_postWrapMode),
    CURVE_CALL("set_postWrapMode", AnimationCurve_set_postWrapMode),
    CURVE_CALL("Init", AnimationCurve_Init),
};

#undef CURVE_CALL
} // namespace

void RegisterAnimationCurveBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
