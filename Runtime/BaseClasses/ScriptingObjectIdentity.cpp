#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

InstanceID ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return 0;
    Object* object = nullptr;
    std::memcpy(&object, reinterpret_cast<const unsigned char*>(wrapper) + kScriptingObjectHeaderSize,
                sizeof(object));
    return object == nullptr ? 0 : object->GetInstanceID();
}
