#pragma once
// "key: value" lines as system tools and /proc files print them ("model name\t: ...",
// "Distributor ID:\tDebian"): the text before the first ':' of a line is the key, the rest the
// value, both without surrounding spaces and tabs. Lines without ':' or with nothing after it add
// nothing; pairs keep their order and duplicates. Any thread.

#include <istream>
#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

using KeyValueList = dynamic_array<std::pair<core::string, core::string>>;

// Reads the stream to its end, appending one pair per qualifying line.
void ParseKeyValueLines(std::istream& input, KeyValueList& out);

// The value of the first (or, with last, the last) pair whose key equals key exactly; empty when
// there is none.
core::string FindKeyValue(const KeyValueList& pairs, const char* key, bool last);
