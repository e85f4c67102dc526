#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

TypeInfo NamedObject::s_TypeInfo;

void NamedObject::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<EditorExtension>();
    record.factory = &ProduceNoObject;
    record.name = "NamedObject";
    record.classID = 130;
    record.size = sizeof(NamedObject);
    record.isAbstract = true;
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}

const char* NamedObject::GetName() const
{
    // A failed allocation leaves the constant string null; callers rely on a text.
    const char* name = m_Name.c_str();
    return name != nullptr ? name : "";
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(GetName(), name) == 0)
        return;
    m_Name.AssignWithLabel(name, GetMemoryLabel());
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
