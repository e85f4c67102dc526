#include "Runtime/BaseClasses/ClassAttributes.h"

namespace
{
TypeInfo MakeAttributeType(const char* name)
{
    TypeInfo type;
    type.name = name;
    type.size = 0;
    return type;
}
} // namespace

const TypeInfo* GetNoReferenceTraversalAttributeType()
{
    static const TypeInfo s_Type = MakeAttributeType("NoReferenceTraversalAttribute");
    return &s_Type;
}

bool HasClassAttribute(const TypeInfo* type, const TypeInfo* attributeType)
{
    if (type == nullptr || type->attributes == nullptr)
        return false;
    for (std::uint64_t i = 0; i < type->attributeCount; ++i)
    {
        if (type->attributes[i].attributeType == attributeType && type->attributes[i].value != nullptr)
            return true;
    }
    return false;
}
