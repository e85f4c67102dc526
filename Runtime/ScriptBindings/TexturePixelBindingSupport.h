#pragma once
// Shared steps of the texture classes' script pixel calls: the readability test with its
// exception, the colours of a script array as a count and a pointer, and a new colour array
// filled by a native read.

#include <algorithm>
#include <cstdint>

#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingSelf.h"

// The texture behind self (null raises); pixel access and Apply need one scripts may still read.
template <class TextureClass>
TextureClass& ReadableScriptTexture(ScriptingObjectPtr self)
{
    TextureClass& texture = ScriptingSelf<TextureClass>(self);
    if (!texture.IsReadable())
        RaiseMoxelException(
            "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
            "can make the texture readable in the Texture Import Settings.",
            texture.GetName());
    return texture;
}

// The elements of a script colour array (null for a null or empty array) and their count.
template <class Color>
const Color* ScriptColorElements(ScriptingArrayPtr colors, int& count)
{
    count = colors != nullptr ? static_cast<int>(std::min<std::uint32_t>(GetArrayLength(colors), INT32_MAX)) : 0;
    return count != 0 ? static_cast<const Color*>(GetScriptingArrayElementAddress(colors, 0, sizeof(Color)))
                      : nullptr;
}

// A new array of count colours of klass handed to read(count, colours); null when the array
// cannot be made or, with nullOnFailure, when read answers false.
template <class Color, class Read>
ScriptingArrayPtr NewScriptColorArray(ScriptingClassPtr klass, std::uint32_t count, bool nullOnFailure, Read read)
{
    ScriptingArrayPtr result = NewScriptingArray(klass, sizeof(Color), count);
    if (result == nullptr)
        return nullptr;
    auto* colors = static_cast<Color*>(GetScriptingArrayElementAddress(result, 0, sizeof(Color)));
    const bool done = read(static_cast<int>(std::min<std::uint32_t>(count, INT32_MAX)), colors);
    return done || !nullOnFailure ? result : nullptr;
}
