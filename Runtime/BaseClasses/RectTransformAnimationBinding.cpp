#include "Runtime/BaseClasses/RectTransformAnimationBinding.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationModuleInterface.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
constexpr const char* kLocalPositionZ = "m_LocalPosition.z";
constexpr ClassID kFloatTypeClassID = 100002;

RectTransformAnimationBinding* s_Binding = nullptr;

std::uint32_t LocalPositionZHash()
{
    return ComputeCRC32OfString(kLocalPositionZ);
}

RectTransform* AsRectTransform(const BoundCurve& bound)
{
    Object* target = bound.targetObject;
    if (target == nullptr || !target->IsDerivedFrom<RectTransform>())
        return nullptr;
    return static_cast<RectTransform*>(target);
}
} // namespace

float RectTransformAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    RectTransform* rect = AsRectTransform(bound);
    return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
}

void RectTransformAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    RectTransform* rect = AsRectTransform(bound);
    if (rect == nullptr)
        return;
    const Vector3f local = rect->GetLocalPosition();
    if (local.z == value)
        return;
    rect->SetLocalPositionNoDispatch(Vector3f(local.x, local.y, value));
    rect->AwakeFromLoad(kAnimationAwakeFromLoad);
}

void RectTransformAnimationBinding::SetReferenceValue(const BoundCurve&, InstanceID) const {}

InstanceID RectTransformAnimationBinding::GetReferenceValue(const BoundCurve&) const
{
    return 0;
}

bool RectTransformAnimationBinding::GenerateBinding(const core::string& attribute, bool isReferenceCurve,
                                                    GenericBinding& outBinding) const
{
    if (isReferenceCurve || std::strcmp(attribute.c_str(), kLocalPositionZ) != 0)
        return false;
    outBinding.attribute = LocalPositionZHash();
    return true;
}

const TypeInfo* RectTransformAnimationBinding::GetValueType(const GenericBinding& binding) const
{
    return binding.attribute == LocalPositionZHash() ? GetNonObjectType(kFloatTypeClassID) : nullptr;
}

void RectTransformAnimationBinding::PropertyPathToAttribute(core::string& outAttribute, Object*,
                                                            const core::string& propertyPath) const
{
    if (std::strcmp(propertyPath.c_str(), kLocalPositionZ) == 0)
        outAttribute = kLocalPositionZ;
    else
        outAttribute = "";
}

void RectTransformAnimationBinding::AttributeToPropertyPath(core::string& outPropertyPath,
                                                            const GenericBinding&) const
{
    outPropertyPath = kLocalPositionZ;
}

void RectTransform::RegisterAnimationBinding()
{
    AnimationModuleInterface* module = GetAnimationModuleInterface();
    if (module == nullptr || s_Binding != nullptr)
        return;
    s_Binding = MOXEL_NEW(RectTransformAnimationBinding, kMemAnimation);
    if (s_Binding == nullptr)
        return;
    module->RegisterCustomBinding(TypeOf<RectTransform>(), kRectTransformCustomBindingKind, s_Binding);
}

void RectTransform::UnregisterAnimationBinding()
{
    // The module would otherwise keep calling a freed binding: it forgets it first.
    if (s_Binding != nullptr)
    {
        if (AnimationModuleInterface* module = GetAnimationModuleInterface())
            module->RegisterCustomBinding(TypeOf<RectTransform>(), kRectTransformCustomBindingKind, nullptr);
    }
    MOXEL_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

RectTransformAnimationBinding* GetRectTransformAnimationBinding()
{
    return s_Binding;
}
