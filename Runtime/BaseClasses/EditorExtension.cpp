#include "Runtime/BaseClasses/EditorExtension.h"

TypeInfo EditorExtension::s_TypeInfo;

void EditorExtension::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<Object>();
    record.factory = &ProduceNoObject;
    record.name = "EditorExtension";
    record.classID = 18;
    record.size = sizeof(EditorExtension);
    record.isAbstract = true;
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}
