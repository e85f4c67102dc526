#pragma once
// Helpers over GLSL program text and reflected uniform names. A combined GLSL program keeps each
// stage's code inside "#ifdef <STAGE>" ... "#endif"; the program set-up cuts out one stage after
// another ("VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"), each time on the remainder the
// previous cut left, so the shared code outside every stage block is what remains at the end.

#include <cstddef>

#include "Runtime/Core/Containers/String.h"

// The bodies of every top-level block opened by "#ifdef " + stageName (followed by white space),
// in source order, under the source's memory label. The remainder, when given, receives the source
// without those blocks (each block's "#endif" and the character after it are dropped). A source
// without such a block gives an empty result and the whole source as the remainder; an opener
// without its "#endif" ends the search, and the text from it on stays in the remainder.
core::string ExtractShaderSection(const char* stageName, const core::string& source, core::string* remainder);

// Whether a reflected uniform is an array: its array size is 2 or more, or its name (of length
// characters) ends in "[0]", which outIsArrayName (when given) tells. Names shorter than 4
// characters never count as array names.
bool IsArrayUniformName(const char* name, std::size_t length, int arraySize, bool* outIsArrayName);
