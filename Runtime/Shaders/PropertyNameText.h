#pragma once
// The text behind an interned shader property name id (messages and stored forms, which keep
// names as strings). Reads the FastPropertyName table under its mutex; any thread.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/FastPropertyName.h"

// The name of id; "" for -1 and for ids the table never gave.
core::string GetFastPropertyNameText(int id);

inline int InternPropertyName(const core::string& name)
{
    FastPropertyName property;
    property.Init(name.c_str());
    return property.index;
}
