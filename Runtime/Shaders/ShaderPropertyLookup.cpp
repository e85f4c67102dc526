#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"

FloatLookupResult LookupFloatProperty(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                                      const BuiltinShaderParamValues& builtins, int name)
{
    FloatLookupResult result;
    if (name == -1)
    {
        result.source = kPropertyNoName;
        return result;
    }
    const std::uint32_t tag = GetBuiltinParamTag(name);
    if (tag != 0)
    {
        // Ids also come from scripts: the value lookup bounds the index by its table.
        const BuiltinParamValue value = GetBuiltinParamValue(builtins, name);
        if (value.value == nullptr || tag == kBuiltinParamTextureTag)
            return result;
        std::memcpy(&result.value, value.value, sizeof(float));
        result.source = kPropertyFromBuiltin;
        return result;
    }
    const ShaderPropertyStore* stores[2] = {local, global};
    for (int s = 0; s < 2; ++s)
    {
        if (stores[s] == nullptr)
            continue;
        const int index = stores[s]->Find(name, kShaderPropFloat);
        if (index < 0)
            continue;
        result.value = stores[s]->GetFloatAt(index);
        result.source = s == 0 ? kPropertyFromLocal : kPropertyFromGlobal;
        return result;
    }
    return result;
}
