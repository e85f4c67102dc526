#pragma once
// How the animation system drives a line renderer's "m_Parameters.widthMultiplier", which lives in
// the renderer's shared settings block rather than at a field offset: reads take the value, writes
// make the block private first. Registered with the animation module (when there is one) by the
// line renderer's class start-up under kind 29, withdrawn and freed by its clean-up.

#include "Runtime/Animation/CustomAnimationBinding.h"

constexpr std::int32_t kLineRendererWidthBindingKind = 29;

class LineRendererWidthBinding : public CustomAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetReferenceValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isReferenceCurve,
                         GenericBinding& outBinding) const override;
    const TypeInfo* GetValueType(const GenericBinding& binding) const override;
    void PropertyPathToAttribute(core::string& outAttribute, Object* target,
                                 const core::string& propertyPath) const override;
    void AttributeToPropertyPath(core::string& outPropertyPath, const GenericBinding& binding) const override;
};

void RegisterLineRendererWidthBinding();
void UnregisterLineRendererWidthBinding();
// The registered binding; null before registration, without an animation module and after clean-up.
LineRendererWidthBinding* GetLineRendererWidthBinding();
