#include "Runtime/VirtualFileSystem/Local/LocalFileErrors.h"

#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
// Indexed by the error number; the numbers 0 to 18 are the same on every Linux architecture.
constexpr std::int32_t kErrnoTable[] = {
    kFileErrorNone,         // 0
    kFileErrorAccessDenied, // 1 EPERM
    kFileErrorNotFound,     // 2 ENOENT
    kFileErrorOther,        // 3 ESRCH
    kFileErrorOther,        // 4 EINTR
    kFileErrorOther,        // 5 EIO
    kFileErrorOther,        // 6 ENXIO
    kFileErrorOther,        // 7 E2BIG
    kFileErrorOther,        // 8 ENOEXEC
    kFileErrorOther,        // 9 EBADF
    kFileErrorOther,        // 10 ECHILD
    kFileErrorOther,        // 11 EAGAIN
    kFileErrorOther,        // 12 ENOMEM
    kFileErrorAccessDenied, // 13 EACCES
    kFileErrorOther,        // 14 EFAULT
    kFileErrorOther,        // 15 ENOTBLK
    kFileErrorOther,        // 16 EBUSY
    kFileErrorOther,        // 17 EEXIST
    kFileErrorCrossHandler, // 18 EXDEV
};
constexpr int kErrnoTableSize = static_cast<int>(sizeof(kErrnoTable) / sizeof(kErrnoTable[0]));
} // namespace

std::int32_t TranslateErrno(int errorNumber)
{
    if (errorNumber < 0 || errorNumber >= kErrnoTableSize)
        return kFileErrorOther;
    return kErrnoTable[errorNumber];
}
