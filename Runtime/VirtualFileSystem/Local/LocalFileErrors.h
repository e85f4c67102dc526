#pragma once
// The translation from system error numbers (errno) to the error codes the file system leaves in
// a FileEntry. Pure; any thread may call it.

#include <cstdint>

// ENOENT gives kFileErrorNotFound, EPERM and EACCES kFileErrorAccessDenied, EXDEV
// kFileErrorCrossHandler, 0 kFileErrorNone; every other number, negative ones included, gives
// kFileErrorOther.
std::int32_t TranslateErrno(int errorNumber);
