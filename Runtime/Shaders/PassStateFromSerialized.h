#pragma once
// A run-time pass's render state from its stored state: every value keeps its fixed number or its
// property name (a named value's fixed part is 0), blending of targets 1-7 only with separate
// blending; a shadow-caster pass drops the fixed unit depth offsets (1, 1) it was written with.
// The state objects of key 0 are then made from the global properties. Runs while the shader is
// built.

class PassState;
class PropertyNameSet;
class ShaderPropertyStore;
struct SerializedShaderState;

// A property-driven stencil reference enters usedProperties (built-in names excepted).
void BuildPassStateFromSerialized(PassState& state, const SerializedShaderState& stored,
                                  PropertyNameSet* usedProperties,
                                  const ShaderPropertyStore* globalProperties);
