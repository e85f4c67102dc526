#pragma once
// SHA-1 (FIPS 180-4) of a block of bytes as 40 lower-case hex digits. Only the names of versions
// cached in the older folder layout are made from it; it is no security measure. Pure function.

#include <cstddef>

#include "Runtime/Core/Containers/String.h"

core::string Sha1HexString(const void* data, size_t size);
