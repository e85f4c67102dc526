#include "Runtime/Graphics/Mesh/SpriteRendererSpriteBinding.h"

#include "Runtime/2D/SpriteFitting.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationModuleInterface.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
SpriteRendererSpriteBinding* s_Binding = nullptr;

SpriteRenderer* RendererOf(const BoundCurve& bound)
{
    Object* target = bound.targetObject;
    return target != nullptr && target->IsDerivedFrom<SpriteRenderer>() ? static_cast<SpriteRenderer*>(target)
                                                                          : nullptr;
}
} // namespace

float SpriteRendererSpriteBinding::GetFloatValue(const BoundCurve&) const
{
    return 0.0f;
}

void SpriteRendererSpriteBinding::SetFloatValue(const BoundCurve&, float) const {}

void SpriteRendererSpriteBinding::SetReferenceValue(const BoundCurve& bound, InstanceID value) const
{
    SpriteRenderer* renderer = RendererOf(bound);
    if (renderer != nullptr && renderer->GetSpriteInstanceID() != value)
        renderer->SetSpriteInstanceID(value);
}

InstanceID SpriteRendererSpriteBinding::GetReferenceValue(const BoundCurve& bound) const
{
    const SpriteRenderer* renderer = RendererOf(bound);
    return renderer != nullptr ? renderer->GetSpriteInstanceID() : 0;
}

bool SpriteRendererSpriteBinding::GenerateBinding(const core::string& attribute, bool isReferenceCurve,
                                                  GenericBinding& outBinding) const
{
    if (!isReferenceCurve || attribute != "m_Sprite")
        return false;
    outBinding.attribute = 0;
    return true;
}

const TypeInfo* SpriteRendererSpriteBinding::GetValueType(const GenericBinding&) const
{
    return TypeOf<Sprite>();
}

void SpriteRendererSpriteBinding::PropertyPathToAttribute(core::string& outAttribute, Object*,
                                                          const core::string&) const
{
    outAttribute.clear();
}

void SpriteRendererSpriteBinding::AttributeToPropertyPath(core::string& outPropertyPath, const GenericBinding&) const
{
    outPropertyPath.clear();
}

void RegisterSpriteRendererSpriteBinding()
{
    AnimationModuleInterface* animation = GetAnimationModuleInterface();
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = MOXEL_NEW(SpriteRendererSpriteBinding, kMemAnimation);
    if (s_Binding != nullptr)
        animation->RegisterCustomBinding(TypeOf<SpriteRenderer>(), kSpriteRendererSpriteBindingKind, s_Binding);
}

void UnregisterSpriteRendererSpriteBinding()
{
    if (s_Binding == nullptr)
        return;
    // The animation module forgets the binding before it is freed.
    if (AnimationModuleInterface* animation = GetAnimationModuleInterface())
        animation->RegisterCustomBinding(TypeOf<SpriteRenderer>(), kSpriteRendererSpriteBindingKind, nullptr);
    MOXEL_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

SpriteRendererSpriteBinding* GetSpriteRendererSpriteBinding()
{
    return s_Binding;
}
