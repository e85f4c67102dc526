#pragma once
// Component: the base of everything that can be attached to a game object. It knows its owner
// (null while detached) and adds the virtual operations through which the game object talks to
// its components. A component is attached and detached only by its game object's list operations
// (GameObject.h); main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

class GameObject;
class UnusedAssetReferenceVisitor;

class Component : public EditorExtension
{
    MOXEL_DECLARE_OBJECT_CLASS(Component, EditorExtension)

    explicit Component(MemLabelIdentifier label) : EditorExtension(label) {}
    ~Component() override = default;

    // The owner's name; the class name while detached.
    const char* GetName() const override;
    // Names the owner; nothing while detached.
    void SetName(const char* name) override;
    // An owner that does not list this component gets it appended and attached. Component classes
    // that check more call this first.
    void CheckConsistency() override;

    // Bit n set: this component implements the mask-tracked message with ID n.
    virtual std::uint32_t GetSupportedMessageMask() const { return 0; }
    // The OR of every component's mask on the owner, after it changed.
    virtual void SupportedMessageMaskChanged(std::uint32_t newMask) { (void)newMask; }
    virtual void WillDestroyComponent() {}
    // 0 the game object or an ancestor became inactive, 1 this component is destroyed, 2 the game
    // object is destroyed.
    virtual void Deactivate(int operation) { (void)operation; }
    virtual bool HasEnabledProperty() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Warns on every call: a plain component has no enabled state.
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    bool IsAttached() const { return m_GameObject != nullptr; }

    // To every component of the owner whose class handles the message; nothing while detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    // To this component alone, when its class handles the message.
    void InvokeMessage(const MessageIdentifier& message, MessageData& data);

    // Reports the owner's instance ID (0 while detached) to the collection of unreferenced assets.
    void MarkDependencies(UnusedAssetReferenceVisitor& state) const;

    // Serialization (ComponentTransfer.cpp): the owner as "m_GameObject", left out of object copies
    // (kTransferCopyThroughMemory).
    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    friend class GameObject;
    GameObject* m_GameObject = nullptr;
};
