#pragma once
// Property values by name for render state: the caller's own store first, then the global one,
// and for engine-supplied names the device's built-in values. Any thread that renders; allocates
// nothing.

class ShaderPropertyStore;
struct BuiltinShaderParamValues;

enum PropertyLookupSource : int
{
    kPropertyFromLocal = 0,
    kPropertyFromGlobal = 1,
    kPropertyFromBuiltin = 2,
    kPropertyNoName = 3,
    kPropertyNotFound = 4,
};

struct FloatLookupResult
{
    float value = 0.0f;
    int source = kPropertyNotFound;
};

// Name -1 gives 0 with kPropertyNoName. A built-in name is answered from builtins (a vector's or
// matrix's first component; 0 for an index past the tables or a texture). Other names are looked
// up among the float properties of local, then global (either may be null); 0 when neither has it.
FloatLookupResult LookupFloatProperty(const ShaderPropertyStore* local, const ShaderPropertyStore* global,
                                      const BuiltinShaderParamValues& builtins, int name);
