#include "Runtime/Graphics/Materials/AtlasScripting.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Packing/RectanglePacking.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingListFields.h"

bool GenerateAtlasToRects(ScriptingArrayPtr sizes, int padding, int atlasSize, ScriptingObjectPtr results)
{
    const std::uint32_t count = sizes != nullptr ? GetArrayLength(sizes) : 0;
    if (count == 0 || results == nullptr)
        return false;
    // The packer works on the managed elements themselves, so scaled sizes reach the caller.
    dynamic_array<Vector2f> packedSizes(kMemTempAlloc);
    packedSizes.assign_external(static_cast<Vector2f*>(GetScriptingArrayFirstElementAddress(sizes)), count);
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<int> atlasIndices(kMemTempAlloc);
    int atlasCount = 0;
    if (!PackRectsIntoAtlases(packedSizes, atlasSize, atlasSize, positions, atlasIndices, atlasCount,
                              static_cast<float>(padding), nullptr) ||
        atlasCount != 1)
        return false;
    dynamic_array<Rectf> rects(count, kMemTempAlloc);
    for (std::uint32_t i = 0; i < count; ++i)
        rects[i] = Rectf{positions[i].x, positions[i].y, packedSizes[i].x, packedSizes[i].y};
    FillCorlibList(results, GetCommonScriptingClasses()->rect, sizeof(Rectf), rects.data(), count);
    return true;
}
