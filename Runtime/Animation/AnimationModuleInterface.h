#pragma once
// The object the animation module publishes through GetAnimationModuleInterface
// (Runtime/Core/Modules/ModuleInterfaces.h), so that classes outside the module can hand it their
// custom curve bindings without linking to it. Registering a null binding for a class and kind
// withdraws the one registered before, which an owner does before it frees its binding. Main thread
// only, during class start-up and clean-up.

#include <cstdint>

class CustomAnimationBinding;
struct TypeInfo;

class AnimationModuleInterface
{
public:
    virtual ~AnimationModuleInterface() = default;

    // Curves bound to objects of type (or a derived class) under customBindingKind go through
    // binding from now on; null forgets the registration.
    virtual void RegisterCustomBinding(const TypeInfo* type, std::int32_t customBindingKind,
                                       CustomAnimationBinding* binding)
    {
        (void)type;
        (void)customBindingKind;
        (void)binding;
    }
};
