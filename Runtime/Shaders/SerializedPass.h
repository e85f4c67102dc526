#pragma once
// A stored pass: its kind, render state, per-stage programs (lists of compiled variants), tags and
// names, and its name table. The sub-programs refer to parameter and keyword names by index into
// the name table; after a pass is read the indices are resolved into the texts and keyword sets
// the engine works with (ResolveNamesAndKeywords), and before one is written the table and the
// indices are rebuilt from them (RebuildNameIndices). Only the program slots whose bit is set in
// m_ProgramMask take part in either step.

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/SerializedTagMap.h"

struct SerializedProgram
{
    MOXEL_DECLARE_SERIALIZE(SerializedProgram)
    dynamic_array<SerializedSubProgram> m_SubPrograms{kMemShader};
};

// Strings by their bytes as unsigned values, the shorter first when one begins the other.
struct ShaderNameLess
{
    bool operator()(const core::string& a, const core::string& b) const
    {
        const size_t common = a.size() < b.size() ? a.size() : b.size();
        const int order = std::memcmp(a.c_str(), b.c_str(), common);
        return order != 0 ? order < 0 : a.size() < b.size();
    }
};

typedef std::map<core::string, std::int32_t, ShaderNameLess> ShaderNameIndexMap;

enum SerializedPassType : std::int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

// Program slots: 0 is never stored, 1-5 are the vertex, fragment, geometry, hull and domain stages.
constexpr int kSerializedProgramSlotCount = 6;

struct SerializedPass
{
    MOXEL_DECLARE_SERIALIZE(SerializedPass)

    // Sets each parameter's name and each sub-program's keyword set from the indices; an index
    // the table does not hold changes nothing (a parameter keeps its name, a keyword is left out).
    void ResolveNamesAndKeywords();
    // Numbers every parameter name and keyword of the used slots in order of first appearance.
    // False, with an error and the pass unchanged, when the table would not fit 16-bit indices.
    bool RebuildNameIndices();

    std::int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    std::uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kSerializedProgramSlotCount];
    bool m_HasInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;
    ShaderNameIndexMap m_NameIndices;
};
