#include "Runtime/Mono/ScriptingTagNames.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr char kEmptyTagName[] = "Tag: tag name is null or empty.";
constexpr char kUnknownTag[] = "Tag: %s is not defined.";

// The tag number of a name, -1 when unknown or without a tag manager.
int LookUpTag(const core::string& name)
{
    TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->NameToTag(name) : -1;
}
} // namespace

int TagNameToTagChecked(ScriptingStringPtr name)
{
    if (GetScriptingStringLength(name) == 0)
        RaiseArgumentException("%s", kEmptyTagName);
    // Raising abandons this frame without destructors: the name leaves the heap string first.
    char unknown[256];
    {
        core::string text;
        ScriptingStringToEngineString(text, name);
        const int tag = LookUpTag(text);
        if (tag != -1)
            return tag;
        const std::size_t length = std::min(text.size(), sizeof(unknown) - 1);
        std::memcpy(unknown, text.c_str(), length);
        unknown[length] = '\0';
    }
    RaiseMoxelException(kUnknownTag, unknown);
}

int TagNameToTagLogged(ScriptingStringPtr name, Object* context)
{
    const InstanceID contextID = context != nullptr ? context->GetInstanceID() : 0;
    if (GetScriptingStringLength(name) == 0)
    {
        ErrorStringObject(kEmptyTagName, contextID);
        return -1;
    }
    core::string text;
    ScriptingStringToEngineString(text, name);
    const int tag = LookUpTag(text);
    if (tag == -1)
        ErrorStringObject(FormatString(kUnknownTag, text.c_str()).c_str(), contextID);
    return tag;
}
