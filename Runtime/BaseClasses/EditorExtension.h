#pragma once
// EditorExtension: the abstract class between Object and GameObject, Component and NamedObject.
// In the player it adds neither fields nor behaviour.

#include "Runtime/BaseClasses/ClassRegistration.h"

class EditorExtension : public Object
{
    MOXEL_DECLARE_OBJECT_CLASS(EditorExtension, Object)

    explicit EditorExtension(MemLabelIdentifier label) : Object(label) {}
    ~EditorExtension() override = default;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};
