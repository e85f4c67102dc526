#pragma once
// Key-scrambled bytes and their lower-case hex text. This is obfuscation, not encryption: never use
// it for secrets. The key must hold at least one byte; an empty key is refused with an error
// report and a false result. Stateless; any thread.

#include <cstddef>

#include "Runtime/Core/Containers/String.h"

// out[i] = in[i] XOR ((i + key[i mod keyLength]) mod 256); applying it twice gives the input back.
bool ScrambleBytes(const char* key, size_t keyLength, const char* in, size_t length, char* out);
// out becomes two lower-case hex digits per scrambled byte of text, high nibble first.
bool ScrambleToHex(const core::string& key, const core::string& text, core::string& out);
// out becomes the bytes of the hex text (an odd last character ignored), unscrambled with key.
bool UnscrambleFromHex(const core::string& key, const core::string& hex, core::string& out);
