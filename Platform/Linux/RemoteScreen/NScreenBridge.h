#pragma once
// NScreenBridge (ClassID 280): the player's side of the remote screen. Once per frame (player-loop
// step UpdateRemoteScreenBridge) it copies the rendered screen into the shared segment when the
// other process asks for the screen's size (else it asks the screen manager for the size wanted),
// and takes the other process's mouse and key input from the segment into the input manager and,
// as mouse events, into the input event queue. Values from the segment are never trusted: sizes
// beyond the pixel area, key counts beyond the arrays and buttons beyond the mouse's are left out.
// At most one bridge exists; main thread only. Not serialized.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Math/Vector2.h"

class NScreenSharedMem;
struct NScreenHeader;

class NScreenBridge : public Object
{
    MOXEL_DECLARE_OBJECT_CLASS(NScreenBridge, Object)

    explicit NScreenBridge(MemLabelIdentifier label);
    ~NScreenBridge() override;

    // Opens the segment "MoxelRemoteGameNScreen<id>"; a segment that cannot be opened leaves the
    // bridge closed (id -1), so no update runs.
    void Open(int id);
    // id -1 and the segment released; harmless when closed.
    void Close();
    void Update();
    int GetID() const { return m_ID; }

private:
    void ExchangeScreen(NScreenHeader& header);
    void TakeInput(NScreenHeader& header);
    void SendRemoteMouseEvents();

    std::int32_t m_ID = -1;
    NScreenSharedMem* m_SharedMem = nullptr;
    Vector2f m_LastMousePosition = Vector2f(0.0f, 0.0f);
    bool m_LastButtonHeld[2] = {false, false};
    bool m_LockTimedOut = false;
};
