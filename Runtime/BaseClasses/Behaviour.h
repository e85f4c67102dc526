#pragma once
// Behaviour: the components that can be switched on and off and take part in the per-frame
// update. A behaviour runs while it is enabled and its game object is active in the hierarchy;
// while it runs it is registered with the managers that drive its class (BehaviourManager.h).
// Each subclass says how it registers (AddToManager) and unregisters (RemoveFromManager); the
// base calls them whenever the running state changes, so the registered flag always equals
// "running" outside a transition. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Component
{
    MOXEL_DECLARE_OBJECT_CLASS(Behaviour, Component)

    explicit Behaviour(MemLabelIdentifier label) : Component(label) {}
    ~Behaviour() override = default;

    // Component's wake-up, then registers or unregisters to match the running state, whatever
    // the mode.
    void AwakeFromLoad(int awakeMode) override;
    // Unregisters when registered, for any operation.
    void Deactivate(int operation) override;
    bool HasEnabledProperty() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // Nothing when the value is the current one; else stores it and reconciles the registration.
    void SetEnabled(bool enabled) override;

    // The managers' callbacks; the base does nothing.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // The render manager's callback after a camera drew its scene, for the behaviours that linked
    // a node into its render-object list.
    virtual void CallOnRenderObject() {}

    // Whether AddToManager was called and not yet undone.
    bool IsAddedToManager() const { return m_RegisteredWithManagers != 0; }
    // When registered: clears the flag, then RemoveFromManager.
    void RemoveFromManagerIfAdded();

    // The behaviour managers live from engine start to shutdown with this class.
    static void InitializeClass();
    static void CleanupClass();

    // Serialization (BehaviourTransfer.cpp): Component's fields, then "m_Enabled" as one "UInt8"
    // byte (meta flags 0x101) followed by alignment to 4 bytes. Readers store the byte as 0 or 1
    // and register nothing.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

protected:
    // Each subclass files its list nodes with the managers that drive it / unlinks them.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

private:
    // Registers or unregisters when the running state differs from the registered flag; the
    // flag is stored before the subclass is called.
    void UpdateRunningState();

    std::uint8_t m_Enabled = 0;
    std::uint8_t m_RegisteredWithManagers = 0;
};
