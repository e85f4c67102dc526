#pragma once
// SHA-1 of a block of bytes as 40 lower-case hexadecimal digits, computed by the system's crypto
// library. Only names are made from it (the folders of bundle versions cached in the older
// layout); it is no security measure. Any thread.

#include <cstddef>

#include "Runtime/Core/Containers/String.h"

core::string Sha1HexString(const void* data, size_t size);
