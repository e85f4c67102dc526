#pragma once
// JSON documents over RapidJSON: the value and document types of every JSON reader and writer of
// the engine, the one parse that turns text into a document, and the one output that turns a
// document into compact or indented text. Parsing is iterative and refuses nesting deeper than
// kMaxJSONNestingDepth, so no input can overflow the native stack, neither while parsing nor while
// writing the document out again. NaN, Infinity and -Infinity are read and written as bare tokens.

#include <cstddef>

#include <rapidjson/document.h>
#include <rapidjson/error/error.h>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/JSON/JSONAllocator.h"

typedef rapidjson::GenericValue<rapidjson::UTF8<>, JSONAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JSONAllocator, JSONStackAllocator> JSONDocument;

// Objects and arrays nested deeper than this are a parse error (the handler-termination code).
constexpr unsigned kMaxJSONNestingDepth = 512;

// Parses the zero-terminated text into the document. In situ, strings are decoded in place inside
// text, which must then outlive the document; otherwise they are copied into the document.
rapidjson::ParseResult ParseJSONDocument(JSONDocument& document, char* text, bool inSitu);

// Writes the value out: compact without any white space, or pretty with every member and element
// on its own line, indented by four spaces per level.
void WriteJSONText(const JSONValue& value, bool pretty, core::string& out);
