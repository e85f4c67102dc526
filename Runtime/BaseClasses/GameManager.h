#pragma once
// The abstract bases of the player's singleton managers. A GameManager lives in one slot of the
// manager context (ManagerContext.h) and leaves every slot that holds it when it is deleted.
// GlobalGameManager is the base of the managers stored in the global-managers file and of other
// process-wide managers, LevelGameManager of those stored with each scene. None of the three adds
// a serialized field or a data member.

#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class GameManager : public Object
{
    MOXEL_DECLARE_OBJECT_CLASS(GameManager, Object)

    explicit GameManager(MemLabelIdentifier label) : Object(label) {}
    ~GameManager() override = default;

    // A manager that only points at a data object answers whether that object exists.
    virtual bool IsDataPresent() const { return true; }
    // The network managers react to the application quitting and do their per-frame work here.
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}

    void CleanupBeforeDelete() override { RemoveFromManagerContext(); }

    // Empties every manager-context slot that holds this manager.
    void RemoveFromManagerContext();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class LevelGameManager : public GameManager
{
    MOXEL_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)

    explicit LevelGameManager(MemLabelIdentifier label) : GameManager(label) {}
    ~LevelGameManager() override = default;

    // A manager is named after its class.
    const char* GetName() const override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class GlobalGameManager : public GameManager
{
    MOXEL_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)

    explicit GlobalGameManager(MemLabelIdentifier label) : GameManager(label) {}
    ~GlobalGameManager() override = default;

    // A manager is named after its class.
    const char* GetName() const override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

// The manager in a slot, or null when the slot is empty (or holds no game manager).
GameManager* GetGameManagerIfExists(std::int32_t index);

// Fills every empty slot of 0 to 23 with a new, reset and woken manager of the slot's class, named
// after it. Slots whose class is unknown or produces no object stay empty.
void CreateMissingGlobalManagers();

// Puts a global manager into the first slot of 0 to 23 whose class is exactly the manager's class;
// a different manager already there is reported and replaced. Anything else is not stored.
void RegisterGlobalGameManager(GlobalGameManager* manager);

// Reports once, as one error, the slots 0 to 23 of a known class for which no loaded game manager,
// or more than one, is of that class.
void ValidateLoadedGlobalManagers();

// Appends the instance IDs of the scene managers in the slots, in slot order; with onlyWithData
// only those whose data is present.
void CollectLevelManagerInstanceIDs(dynamic_array<InstanceID>& out, bool onlyWithData);
