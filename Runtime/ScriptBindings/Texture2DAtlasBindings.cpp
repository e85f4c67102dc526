#include "Runtime/ScriptBindings/Texture2DAtlasBindings.h"

#include "Runtime/Graphics/Materials/AtlasScripting.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

namespace
{
bool Texture2D_GenerateAtlasInternal(ScriptingArrayPtr sizes, int padding, int atlasSize, ScriptingObjectPtr results)
{
    return GenerateAtlasToRects(sizes, padding, atlasSize, results);
}

const ScriptingInternalCall kTexture2DAtlasCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Texture2D::GenerateAtlasInternal", Texture2D_GenerateAtlasInternal),
};
} // namespace

void RegisterTexture2DAtlasBindings()
{
    RegisterScriptingInternalCalls(kTexture2DAtlasCalls);
}
