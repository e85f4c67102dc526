#pragma once
// Part of the object model's library (Tools/Layers.txt): classes of every layer from the object
// model up implement it, and the animation module takes them through its module interface.
// How a class binds animation curves to properties the animation system cannot reach by field
// offset. The class registers one CustomAnimationBinding for itself with the animation module
// (AnimationModuleInterface.h); the module asks it to turn attribute names into bindings and then
// reads and writes the bound values through it. Main thread only, like the animated objects.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"

class Object;
struct TypeInfo;

// The record that binds one curve: the 32-bit hashes of the path and of the attribute name (the
// standard reflected CRC-32 of the text).
struct GenericBinding
{
    std::uint32_t path = 0;
    std::uint32_t attribute = 0;
    const TypeInfo* type = nullptr;
    std::int32_t customType = 0;
    bool isReferenceCurve = false;
};

// A curve after binding: the object whose property it drives.
struct BoundCurve
{
    Object* targetObject = nullptr;
    std::int32_t customType = 0;
};

class CustomAnimationBinding
{
public:
    virtual ~CustomAnimationBinding() = default;

    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetReferenceValue(const BoundCurve& bound, InstanceID value) const = 0;
    virtual InstanceID GetReferenceValue(const BoundCurve& bound) const = 0;
    // Fills outBinding's attribute and answers true when the binding animates the attribute.
    virtual bool GenerateBinding(const core::string& attribute, bool isReferenceCurve,
                                 GenericBinding& outBinding) const = 0;
    // The type of the bound value, null when the binding does not animate it.
    virtual const TypeInfo* GetValueType(const GenericBinding& binding) const = 0;
    virtual void PropertyPathToAttribute(core::string& outAttribute, Object* target,
                                         const core::string& propertyPath) const = 0;
    virtual void AttributeToPropertyPath(core::string& outPropertyPath,
                                         const GenericBinding& binding) const = 0;
};
