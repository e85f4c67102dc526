#pragma once
// Tag names that scripts pass as managed strings, as the tag numbers of the tag manager. Main
// thread only.

#include "Runtime/Mono/ScriptingStrings.h"

class Object;

// A script's tag name as a tag number. The checked form raises ArgumentException for a null or
// empty name and the engine exception for an unknown one (the call does not return); the logged
// form reports the same texts as errors naming the context object (may be null) and gives -1.
int TagNameToTagChecked(ScriptingStringPtr name);
int TagNameToTagLogged(ScriptingStringPtr name, Object* context);
