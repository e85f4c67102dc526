#pragma once
// The JSON members of the engine's managed value structs, shared by the JSON writer and reader of
// script fields: which member names the floats of a struct are written under, in memory order.

#include <cstdint>

struct JSONFloatMembers
{
    const char* const* names;
    int count;
};

inline constexpr const char* kJSONXYZWNames[] = {"x", "y", "z", "w"};
inline constexpr const char* kJSONColorNames[] = {"r", "g", "b", "a"};
inline constexpr const char* kJSONRectNames[] = {"x", "y", "width", "height"};

inline constexpr JSONFloatMembers kJSONVector2Members = {kJSONXYZWNames, 2};
inline constexpr JSONFloatMembers kJSONVector3Members = {kJSONXYZWNames, 3};
inline constexpr JSONFloatMembers kJSONVector4Members = {kJSONXYZWNames, 4};
inline constexpr JSONFloatMembers kJSONColorMembers = {kJSONColorNames, 4};
inline constexpr JSONFloatMembers kJSONRectMembers = {kJSONRectNames, 4};

// The matrix member of row r and column c is "e" r c, member number r * 4 + c, which the managed
// matrix keeps column by column at float c * 4 + r.
inline constexpr const char* kJSONMatrixNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                      "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
inline constexpr int JSONMatrixFloatIndex(int member)
{
    return (member % 4) * 4 + member / 4;
}

// The mask member of a LayerMask carries these meta flags.
inline constexpr std::uint32_t kJSONLayerMaskBitsMetaFlags = 0x400001;
// The members of a reference to an engine object.
inline constexpr std::uint32_t kJSONReferenceMemberMetaFlags = 1;
