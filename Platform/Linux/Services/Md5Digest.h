#pragma once
// MD5 of a block of bytes, computed by the system's crypto library. Only identifiers are made from
// it (the device identifier of machines without a machine id); it is no security measure. Any
// thread.

#include <cstddef>
#include <cstdint>

// Writes the 16 digest bytes to digest; false only when the crypto library fails.
bool ComputeMD5(const void* data, size_t size, std::uint8_t digest[16]);
