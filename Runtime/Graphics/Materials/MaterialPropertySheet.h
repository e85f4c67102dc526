#pragma once
// MoxelPropertySheet: the saved values of a material, three maps ordered by property-name id:
// textures with tiling and offset, floats, and colours. The stored form keeps names as strings,
// each map in ascending name order; reading interns them again. A repeated id keeps the first
// value. The sheet also meets a material's runtime store: it takes the properties a shader
// declares and lacks, and lays its values over the ones the store declares.

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"

class ShaderPropertyStore;

struct MoxelTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Object> m_Texture; // a texture, by instance ID
};

class MoxelPropertySheet
{
public:
    typedef dynamic_array<std::pair<int, MoxelTexEnv>> TexEnvMap;
    typedef dynamic_array<std::pair<int, float>> FloatMap;
    typedef dynamic_array<std::pair<int, ColorRGBAf>> ColorMap;

    static const char* GetTypeString() { return "MoxelPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    TexEnvMap m_TexEnvs{kMemMaterial};
    FloatMap m_Floats{kMemMaterial};
    ColorMap m_Colors{kMemMaterial};

    void Clear();
    // Null when the id has no entry.
    MoxelTexEnv* FindTexEnv(int id);
    const MoxelTexEnv* FindTexEnv(int id) const;
    float* FindFloat(int id);
    ColorRGBAf* FindColor(int id);
    // Insert keeps an existing entry's value; returns the entry (null when memory ran out).
    MoxelTexEnv* InsertTexEnv(int id, const MoxelTexEnv& value);
    float* InsertFloat(int id, float value);
    ColorRGBAf* InsertColor(int id, const ColorRGBAf& value);

    // Adds every float, non-companion vector (as a colour) and texture of store that the sheet
    // lacks, with the store's values (textures: no texture, the "_ST" scale and offset or (1, 1)
    // and (0, 0)). True when anything was added.
    bool AddNewShaderProperties(const ShaderPropertyStore& store);
    // Sets every saved value whose id the store declares in the same kind.
    void AssignDefinedPropertiesTo(ShaderPropertyStore& store) const;
    // Copies the entries of other whose id this sheet lacks.
    void MergeMissingFrom(const MoxelPropertySheet& other);
};
