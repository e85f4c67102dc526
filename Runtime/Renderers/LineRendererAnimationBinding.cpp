#include "Runtime/Renderers/LineRendererAnimationBinding.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationModuleInterface.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
constexpr const char* kWidthMultiplier = "m_Parameters.widthMultiplier";
constexpr ClassID kFloatTypeClassID = 100002;

LineRendererWidthBinding* s_Binding = nullptr;

std::uint32_t WidthMultiplierHash()
{
    return ComputeCRC32OfString(kWidthMultiplier);
}

LineRenderer* LineOf(const BoundCurve& bound)
{
    Object* target = bound.targetObject;
    return target != nullptr && target->IsDerivedFrom<LineRenderer>() ? static_cast<LineRenderer*>(target) : nullptr;
}
} // namespace

float LineRendererWidthBinding::GetFloatValue(const BoundCurve& bound) const
{
    const LineRenderer* line = LineOf(bound);
    return line != nullptr ? line->GetParameters().widthMultiplier : 0.0f;
}

void LineRendererWidthBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    LineRenderer* line = LineOf(bound);
    LineParameters* parameters = line != nullptr ? line->GetWritableParameters() : nullptr;
    if (parameters != nullptr)
        parameters->widthMultiplier = value;
}

bool LineRendererWidthBinding::GenerateBinding(const core::string& attribute, bool isReferenceCurve,
                                               GenericBinding& outBinding) const
{
    if (isReferenceCurve || std::strcmp(attribute.c_str(), kWidthMultiplier) != 0)
        return false;
    outBinding.attribute = WidthMultiplierHash();
    return true;
}

const TypeInfo* LineRendererWidthBinding::GetValueType(const GenericBinding& binding) const
{
    return binding.attribute == WidthMultiplierHash() ? GetNonObjectType(kFloatTypeClassID) : nullptr;
}

void LineRendererWidthBinding::PropertyPathToAttribute(core::string& outAttribute, Object*,
                                                       const core::string& propertyPath) const
{
    outAttribute = std::strcmp(propertyPath.c_str(), kWidthMultiplier) == 0 ? kWidthMultiplier : "";
}

void LineRendererWidthBinding::AttributeToPropertyPath(core::string& outPropertyPath, const GenericBinding&) const
{
    outPropertyPath = kWidthMultiplier;
}

void RegisterLineRendererWidthBinding()
{
    AnimationModuleInterface* animation = GetAnimationModuleInterface();
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = MOXEL_NEW(LineRendererWidthBinding, kMemAnimation);
    if (s_Binding != nullptr)
        animation->RegisterCustomBinding(TypeOf<LineRenderer>(), kLineRendererWidthBindingKind, s_Binding);
}

void UnregisterLineRendererWidthBinding()
{
    if (s_Binding == nullptr)
        return;
    // The animation module forgets the binding before it is freed.
    if (AnimationModuleInterface* animation = GetAnimationModuleInterface())
        animation->RegisterCustomBinding(TypeOf<LineRenderer>(), kLineRendererWidthBindingKind, nullptr);
    MOXEL_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

LineRendererWidthBinding* GetLineRendererWidthBinding()
{
    return s_Binding;
}
