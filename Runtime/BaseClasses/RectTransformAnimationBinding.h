#pragma once
// The animation binding of RectTransform: its local x and y belong to the rectangle, so curves may
// animate only "m_LocalPosition.z" of it. One binding object exists while the class is initialised
// and the animation module is present; it is registered with the module for RectTransform under
// custom binding kind 28 and withdrawn from the module before it is freed. Main thread only.

#include "Runtime/Animation/CustomAnimationBinding.h"

class RectTransformAnimationBinding : public CustomAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    // A changed z is stored without dispatch; the object then updates its rectangle with
    // notification as after an animation step (awake mode 16).
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetReferenceValue(const BoundCurve& bound, InstanceID value) const override;
    InstanceID GetReferenceValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const core::string& attribute, bool isReferenceCurve,
                         GenericBinding& outBinding) const override;
    const TypeInfo* GetValueType(const GenericBinding& binding) const override;
    void PropertyPathToAttribute(core::string& outAttribute, Object* target,
                                 const core::string& propertyPath) const override;
    void AttributeToPropertyPath(core::string& outPropertyPath, const GenericBinding& binding) const override;
};

constexpr std::int32_t kRectTransformCustomBindingKind = 28;

// The live binding object (RectTransform::RegisterAnimationBinding makes it), null while none is registered.
RectTransformAnimationBinding* GetRectTransformAnimationBinding();
