#pragma once
// Values shared by the virtual file system and every handler: path limits, the error codes a
// handler leaves in a FileEntry, open modes, seek origins, lock modes, enumeration filter bits
// and the small records that handler queries return. Plain values; no state.

#include <cstddef>
#include <cstdint>

// A path buffer holds at most kFileMaxPathLength characters and a terminating zero.
constexpr size_t kFilePathBufferSize = 1040;
constexpr size_t kFileMaxPathLength = kFilePathBufferSize - 1;

// The cause of the last failed handler operation on an entry. These are the only values the
// file system and its handlers produce.
enum FileError : std::int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,      // no such file or directory
    kFileErrorAccessDenied = 9,  // permission denied
    kFileErrorCrossHandler = 10, // the two entries are served by different handlers or devices
    kFileErrorOther = 14,
    kFileErrorNotSupported = 15, // the handler does not implement the operation
};

enum FilePermission : int
{
    kFileRead = 0,      // read an existing file
    kFileWrite = 1,     // create or truncate, then write
    kFileReadWrite = 2, // read and write
    kFileAppend = 3,    // write at the end
};

enum FileOrigin : int
{
    kFileBegin = 1,
    kFileCurrent = 2,
    kFileEnd = 3,
};

// Locks never block: a lock held elsewhere fails at once.
enum FileLockMode : int
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileUnlock = 8, // releases the lock and closes the file the lock opened
};

// Bits of the filter passed to Enumerate; 0 filters nothing. An excluded directory is also not
// descended into.
enum EnumerateFilterFlags : std::uint32_t
{
    kEnumSkipHiddenFiles = 2,         // files whose name starts with '.'
    kEnumSkipHiddenDirectories = 4,   // directories whose name starts with '.'
    kEnumSkipVisibleFiles = 8,        // files whose name does not start with '.'
    kEnumSkipVisibleDirectories = 16, // directories whose name does not start with '.'
    kEnumSkipSpecialNames = 32,       // names starting with '.', equal to "cvs" (any case) or ending in '~'
    kEnumSkipTempFiles = 64,          // files whose name ends with ".tmp" (any case)
};

// What GetStorageInfo answers: four values whose meaning belongs to the handler; all 0 when the
// handler has nothing to say.
struct FileStorageInfo
{
    std::uint32_t values[4] = {0, 0, 0, 0};
};

// The 16-byte record filled by GetLocationInfo for items that are not local files.
struct FileLocationInfo
{
    std::uint8_t bytes[16] = {};
};
