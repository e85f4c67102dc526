#pragma once
// Pure text operations on path names: '/' is the only separator, nothing touches the file system.
// Results are new engine strings under the String label, except where a function returns one of
// its inputs unchanged: then the result is an assignment copy of that input (same label, and the
// same outside text when the input referred to outside text). Any thread may call these.

#include <cstddef>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

// path and name joined by exactly one '/' at the seam; only one separator is dropped there.
core::string AppendPathName(const core::string& path, const core::string& name);
// path, '.', extension; path itself for an empty extension.
core::string AppendPathNameExtension(const core::string& path, const core::string& extension);
// Appends the extension unless path or extension is empty or path already has it (ASCII case
// ignored).
core::string EnsurePathNameExtension(const core::string& path, const core::string& extension);

// The text after the last '.' of the last component, or empty.
core::string GetPathNameExtension(const core::string& path);
// Pointer to the extension inside text[0, length), or to an empty text when there is none.
const char* GetPathNameExtension(const char* text, size_t length);
// Cuts at the last '.' when no '/' follows it.
core::string DeletePathNameExtension(const core::string& path);

// The parent path: trailing separators of the parent dropped, "/" for an entry under the root,
// empty for a single component. separators is the set of separator characters.
core::string DeleteLastPathNameComponent(const core::string& path);
core::string DeleteLastPathNameComponent(const core::string& path, const char* separators);

// The text after the last '/'; the whole path (under the String label) when there is no '/'.
core::string GetLastPathNameComponent(const core::string& path);
// The same, except that without a '/' the result is an assignment copy of path.
core::string GetLastPathNameComponentOrPath(const core::string& path);
// Pointer just past the last '/' inside text[0, length), or text itself.
const char* GetLastPathNameComponent(const char* text, size_t length);

// The text after the first '/'; empty when there is none.
core::string DeleteFirstPathNameComponent(const core::string& path);
// Drops a single leading '/' of a path longer than one character whose second character is not '/'.
core::string DeleteLeadingPathSeparator(const core::string& path);
// False for an empty path or when a component begins with '.'.
bool IsVisiblePathName(const core::string& path);

// The non-empty runs between separators, in order.
dynamic_array<core::string> SplitPathNameComponents(const char* path, size_t length);
dynamic_array<core::string> SplitByChar(const char* text, size_t length, char separator);
// Whether a component of the path equals name, both lowered; an empty name is never found.
bool PathHasComponent(const core::string& path, const core::string& name);

// The part of path below prefix. With atStart, prefix must begin path and end at a component
// boundary; otherwise path is returned unchanged. Without atStart the first occurrence of prefix
// that sits on component boundaries counts. The separators after the prefix are skipped.
const char* SkipPathNamePrefix(const char* path, const char* prefix, size_t prefixLength, bool atStart);

// In place, backslashes become '/'. A string that refers to outside text takes its own copy first.
void ConvertSeparatorsToForwardSlashes(char* path);
void ConvertSeparatorsToForwardSlashes(core::string& path);
// '/' is this platform's own separator: the text stays as it is.
void ConvertSeparatorsToPlatform(core::string& path);

// newBase joined to what follows base in path. When path does not begin with base at a
// component boundary the path is returned unchanged and the mismatch is reported.
core::string ReplacePathNameBase(const core::string& path, const core::string& base,
                                 const core::string& newBase);

// Removes long-path, device and server prefixes and a leading drive "X:" (backslashes turned into
// '/' first). A ':' anywhere else is an ordinary character of a name.
core::string StripPathNameVolume(const core::string& path);

// Resolves '.', '..' and repeated separators. A '..' that has nothing to cancel is kept, or
// dropped when relative is set (which also drops the leading '/').
core::string NormalizePathName(const core::string& path, bool relative);
core::string NormalizePathNameWithoutVolume(const core::string& path, bool relative);
