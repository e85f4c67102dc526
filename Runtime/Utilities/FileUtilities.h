#pragma once
// Built into the file system library (Tools/Layers.txt): these work through the virtual file
// system.
// Everyday file and folder questions and actions over the process-wide virtual file system. Each
// function resolves its path (made absolute against the file system's current folder unless it
// says it takes the path as given), binds a temporary entry to it and asks the serving handler.
// Nothing is kept between calls; any thread may call these. Failures answer false, 0, the zero
// DateTime or an empty string; without a file system every question answers that way too.

#include <cstdint>
#include <functional>
#include <set>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/DateTime.h"

// The names a folder listing collects, in the engine string's order; duplicates collapse.
using PathNameSet = std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemSTL>>;

// How a listing writes each entry's path into the set.
enum FolderContentsMode : int
{
    kFolderContentsRelativeToCurrentDirectory = 0,
    kFolderContentsRelativeToBase = 1,
    kFolderContentsAbsolute = 2,
};

// Path questions.
bool PathIsDirectoryCreated(const core::string& path);
bool PathIsFileCreated(const core::string& path);
bool PathExists(const core::string& path);
bool IsAbsoluteFilePath(const core::string& path);
core::string PathToAbsolutePath(const core::string& path);
std::uint64_t GetFileLength(const core::string& path);
std::uint32_t GetFileFlags(const core::string& path);
bool SetFileFlags(const core::string& path, std::uint32_t mask, std::uint32_t flags);
// These four take the path as given.
bool IsPathLocked(const core::string& path);
bool IsSymbolicLink(const core::string& path);
DateTime GetFileLastModified(const core::string& path);
bool TouchFile(const core::string& path);

// True when the folder exists afterwards; an existing file of that name gives false. A failed
// creation prints a console line.
bool CreateDirectory(const core::string& path);
// Creates every missing folder of the chain, outermost first. False when a file stands on the
// chain or the chain does not start at an existing folder.
bool CreateDirectoryRecursive(const core::string& path);
bool CreateDirectoryAt(const char* path, bool recursive);
// True when a file is there afterwards (an existing one is kept as it is).
bool CreateFileAt(const char* path);
bool CreateFileInExistingFolder(const core::string& path);
bool PathDeleteFileOrDirectory(const core::string& path);
bool PathDeleteNonRecursive(const core::string& path);
bool DeletePathAt(const char* path, bool recursive);
// Moves a file onto to, replacing a file there. The replaced file is kept aside until the move
// has succeeded and put back when it fails. A folder as source is refused with an error.
bool MoveReplaceFile(const core::string& from, const core::string& to);
// As MoveReplaceFile, but never replaces a folder and needs to's folder to exist.
bool MoveFileOrDirectory(const core::string& from, const core::string& to);

// Listings insert each entry's path as mode says (relative to the current folder, relative to
// base, or absolute). False when the folder, or a folder under it, cannot be listed; what could
// be listed is still inserted.
bool GetFolderContentsAtPath(const core::string& path, PathNameSet& out, int mode, const core::string& base);
bool GetFolderContentsAtPathFiltered(const core::string& path, std::uint32_t filterFlags, PathNameSet& out,
                                     int mode, const core::string& base);
bool GetFolderContentsAtPathRecursive(const core::string& path, PathNameSet& out, int mode,
                                      const core::string& base);
// True when a listing gives no entry, also for a missing or unreadable folder.
bool IsDirectoryEmpty(const core::string& path);

// The whole file into out, keeping out's label. A missing file leaves out unchanged; a read that
// fails or delivers fewer bytes than the file's length leaves out empty. Both give false.
bool ReadStringFromFile(core::string& out, const core::string& path);
bool ReadFileToDynamicArray(dynamic_array<std::uint8_t>& out, const core::string& path);
// size bytes at position of the file at path (taken as given); true only when all of them came.
bool ReadFromFile(const core::string& path, void* buffer, std::uint64_t position, std::uint64_t size);
// Replaces the file's contents with the block. The bytes go to a new file beside it that takes
// the old one's place only once every byte is written and the file is closed, so a failure
// leaves the old contents untouched.
bool WriteBytesToFile(const void* data, std::uint64_t size, const core::string& path);

// The file system's current folder and application folder (set during start-up and shutdown).
core::string GetCurrentDirectory();
void SetCurrentDirectory(const core::string& path);
void ResetCurrentDirectory();
void SetApplicationFolder(const core::string& path);
// The part of path below the current folder; empty when path is not below it.
core::string GetPathRelativeToCurrentDirectory(const core::string& path);
// The path with links and dot components resolved; the input itself when that fails.
core::string ResolveCanonicalPath(const core::string& path);

core::string GetApplicationFolderPath();
core::string GetApplicationContentsFolderPath();
core::string GetManagedFolderPath();
core::string GetDataFolderPath();
core::string GetUserCacheFolderPath();
core::string GetUserDataFolderPath();
core::string GetUserConfigFolderPath();
