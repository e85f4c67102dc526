#pragma once
// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/', pad '='), optionally broken into
// lines, and a decoder that skips noise. Stateless; any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

// Replaces out's content by the encoding (out keeps its label). With lineLength > 0 every line,
// the last included, holds lineLength / 4 blocks of four characters and ends with lineSeparator;
// lineLength 0 writes one line without separator. Line lengths from 1 to 3 (no whole block fits)
// and negative ones are treated as 0.
void Base64Encode(const std::uint8_t* data, size_t size, core::string& out, int lineLength,
                  const core::string& lineSeparator);
// Decodes at most capacity bytes and returns how many were written. Bytes outside the alphabet
// are skipped; '=' ends a block, and a block of 2 or 3 characters ends the decoding.
size_t Base64Decode(const char* text, size_t length, std::uint8_t* out, size_t capacity);
size_t Base64Decode(const core::string& text, std::uint8_t* out, size_t capacity);
