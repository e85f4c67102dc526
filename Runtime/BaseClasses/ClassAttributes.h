#pragma once
// The class attributes that class registrations attach to their TypeInfo (TypeInfo::attributes).
// An attribute is recognised by the address of its type record; the records are plain descriptions,
// not registered classes. Readers look for an attribute with a non-null value.

#include "Runtime/BaseClasses/TypeRegistry.h"

// Objects of a class carrying this attribute are reached by the collection of unused assets, but
// the objects they reference are not visited through them. Not inherited by derived classes.
const TypeInfo* GetNoReferenceTraversalAttributeType();

// Whether the class's own registration carries the attribute type with a non-null value.
bool HasClassAttribute(const TypeInfo* type, const TypeInfo* attributeType);
