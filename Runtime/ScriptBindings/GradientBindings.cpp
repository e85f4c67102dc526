#include "Runtime/ScriptBindings/GradientBindings.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"
#include "Runtime/Utilities/Word.h"

namespace
{
static_assert(sizeof(GradientColorKey) == 5 * sizeof(float), "colour keys cross as five floats");
static_assert(sizeof(GradientAlphaKey) == 2 * sizeof(float), "alpha keys cross as two floats");

Gradient& Self(ScriptingObjectPtr self)
{
    return GetScriptingNativeBlockOrRaise<Gradient>(self);
}

// The keys of a managed array into buffer; -1, with the error logged, for a null array or more
// than eight keys.
template <class Key>
int KeysFromScripting(ScriptingArrayPtr array, Key (&buffer)[Gradient::kMaxKeys], const char* kind)
{
    if (array == nullptr)
    {
        ErrorString(FormatString("SetKeys: Invalid input %s array", kind).c_str());
        return -1;
    }
    const std::uint32_t count = GetArrayLength(array);
    if (count > static_cast<std::uint32_t>(Gradient::kMaxKeys))
    {
        ErrorString(FormatString("Max number of %s keys is %d (given %u)", kind[0] == 'C' ? "color" : "alpha",
                                 Gradient::kMaxKeys, count)
                        .c_str());
        return -1;
    }
    if (count != 0)
        std::memcpy(buffer, GetScriptingArrayFirstElementAddress(array), count * sizeof(Key));
    return static_cast<int>(count);
}

template <class Key>
ScriptingArrayPtr KeysToScripting(ScriptingClassPtr klass, const Key* keys, int count)
{
    ScriptingArrayPtr array = NewScriptingArray(klass, sizeof(Key), static_cast<std::uint32_t>(count));
    if (array != nullptr && count > 0)
        std::memcpy(GetScriptingArrayFirstElementAddress(array), keys, static_cast<std::size_t>(count) * sizeof(Key));
    return array;
}

void Gradient_Init(ScriptingObjectPtr self)
{
    MakeScriptingNativeBlock<Gradient>(self, "gradient");
}

void Gradient_Cleanup(ScriptingObjectPtr self)
{
    FreeScriptingNativeBlock<Gradient>(self);
}

void Gradient_Evaluate(ScriptingObjectPtr self, float time, ColorRGBAf* out)
{
    const Gradient& gradient = Self(self);
    *out = gradient.Evaluate(time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time));
}

ScriptingArrayPtr Gradient_get_colorKeys(ScriptingObjectPtr self)
{
    const Gradient& gradient = Self(self);
    GradientColorKey keys[Gradient::kMaxKeys];
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        const ColorRGBAf& slot = gradient.GetKey(i);
        keys[i].color = ColorRGBAf{slot.r, slot.g, slot.b, 1.0f};
        keys[i].time = static_cast<float>(gradient.GetColorTime(i)) / 65535.0f;
    }
    return KeysToScripting(GetCommonScriptingClasses()->gradientColorKey, keys, gradient.GetNumColorKeys());
}

ScriptingArrayPtr Gradient_get_alphaKeys(ScriptingObjectPtr self)
{
    const Gradient& gradient = Self(self);
    GradientAlphaKey keys[Gradient::kMaxKeys];
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        keys[i].alpha = gradient.GetKey(i).a;
        keys[i].time = static_cast<float>(gradient.GetAlphaTime(i)) / 65535.0f;
    }
    return KeysToScripting(GetCommonScriptingClasses()->gradientAlphaKey, keys, gradient.GetNumAlphaKeys());
}

void Gradient_set_colorKeys(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    GradientColorKey keys[Gradient::kMaxKeys];
    const int count = KeysFromScripting(array, keys, "ColorKey");
    if (count < 0)
        return;
    Self(self).SetColorKeys(keys, static_cast<unsigned>(count));
}

void Gradient_set_alphaKeys(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    GradientAlphaKey keys[Gradient::kMaxKeys];
    const int count = KeysFromScripting(array, keys, "AlphaKey");
    if (count < 0)
        return;
    Self(self).SetAlphaKeys(keys, static_cast<unsigned>(count));
}

int Gradient_get_mode(ScriptingObjectPtr self)
{
    return Self(self).GetMode();
}

void Gradient_set_mode(ScriptingObjectPtr self, int mode)
{
    Self(self).SetMode(mode);
}

void Gradient_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr colorArray, ScriptingArrayPtr alphaArray)
{
    GradientColorKey colors[Gradient::kMaxKeys];
    GradientAlphaKey alphas[Gradient::kMaxKeys];
    const int colorCount = KeysFromScripting(colorArray, colors, "ColorKey");
    if (colorCount < 0)
        return;
    const int alphaCount = KeysFromScripting(alphaArray, alphas, "AlphaKey");
    if (alphaCount < 0)
        return;
    Self(self).SetKeys(colors, static_cast<unsigned>(colorCount), alphas, static_cast<unsigned>(alphaCount));
}

#define GRADIENT_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.Gradient::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    GRADIENT_CALL("Init", Gradient_Init),
    GRADIENT_CALL("Cleanup", Gradient_Cleanup),
    GRADIENT_CALL("INTERNAL_CALL_Evaluate", Gradient_Evaluate),
    GRADIENT_CALL("get_colorKeys", Gradient_get_colorKeys),
    GRADIENT_CALL("set_colorKeys", Gradient_set_colorKeys),
    GRADIENT_CALL("get_alphaKeys", Gradient_get_alphaKeys),
    GRADIENT_CALL("set_alphaKeys", Gradient_set_alphaKeys),
    GRADIENT_CALL("get_mode", Gradient_get_mode),
    GRADIENT_CALL("set_mode", Gradient_set_mode),
    GRADIENT_CALL("SetKeys", Gradient_SetKeys),
};

#undef GRADIENT_CALL
} // namespace

void RegisterGradientBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
