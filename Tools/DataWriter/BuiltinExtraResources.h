#pragma once
// The player's second built-in file, "Resources/moxel_builtin_extra" in the data folder: shaders
// that the engine finds by name through the game's script mapper rather than through the built-in
// table. The built-in resources writer writes the file; the game data writer lists its shaders in
// the script mapper under the path the global-managers file names the file by.

#include <cstdint>

#include "Tools/DataWriter/BuiltinShaders/BuiltinShaders.h"

namespace builtinextra
{
// The path the persistent manager knows the file by (the player maps it into the data folder).
constexpr const char kPath[] = "resources/moxel_builtin_extra";

struct ExtraShader
{
    std::int64_t localIdentifier;
    BuiltinShaderKind kind;
};

inline constexpr ExtraShader kShaders[] = {
    {1, BuiltinShaderKind::kGUITexture},
    {2, BuiltinShaderKind::kBlitCopy},
    {3, BuiltinShaderKind::kConvertTexture},
};
} // namespace builtinextra
