#pragma once
// The text behind an interned shader property name id (messages and stored forms, which keep
// names as strings), and interning from an engine string. Any thread, once the property-name table
// exists (FastPropertyName.h).

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/FastPropertyName.h"

// The name of id; "" for -1 and for ids the table never gave.
core::string GetFastPropertyNameText(int id);

// The id of name, interned now; -1 before the table exists.
inline int InternPropertyName(const core::string& name)
{
    return PropertyNameToID(name.c_str());
}
