#pragma once
// Rules for single file names (one path component) that must be portable to the strictest file
// systems: the validity test, the repair of names built from user-facing text, and the escaping
// of a URL or path into one flat lower-case file name with its partial inverse. Text only; any
// thread may call these. Results carry the String label unless noted.

#include "Runtime/Core/Containers/String.h"

// The nine characters no portable file name may contain, as a NUL-terminated text.
const char* GetInvalidFileNameChars();
bool IsValidFileNameChar(int c);

// 0 for a valid name; 1 for a separator, a reserved device name ("con.x", "com1.x"...) or a name
// ending in '.' or a space; 2 for a leading space or an invalid character.
int CheckFileName(const core::string& name);
bool IsValidFileName(const core::string& name);

// The name without leading spaces, its last character made '_' when it is a space or '.', and
// every invalid character replaced by '_'; empty when the result is a reserved device name.
// The result keeps the label of name.
core::string MakeValidFileName(const core::string& name);

// Letters (lowered), digits and spaces stay; "%XX" escapes are decoded first; runs of '/' become
// one '-'; a '?' ends the name; any other byte becomes '_' and two lower-case hex digits.
core::string EscapeFileName(const core::string& text);
// Turns every '_' and up to two hex digits after it back into the byte (a space without digits).
core::string UnescapeFileName(const core::string& text);
