#include "Runtime/ScriptBindings/MathfBindings.h"

#include "Runtime/GfxDevice/PerlinNoise.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

namespace
{
float PerlinNoise(float x, float y)
{
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::PerlinNoise", PerlinNoise),
};
} // namespace

void RegisterMathfBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
