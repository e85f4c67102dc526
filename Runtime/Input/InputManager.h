#pragma once
// InputManager: the global manager of input (ClassID 13, manager slot 1). It keeps the state of
// the user's devices between the window event pump and the code that asks: which keys and buttons
// are held, which went down or up this frame, the mouse's motion, scroll and position, joystick
// axis positions, the text typed this frame, the text-field and IME state, and the two quit flags.
// On top of it it keeps the named input axes, stored in the global-managers file and computed once
// per frame. Key tests take a key code (KeyCodes.h); codes outside 1 to 569 are never held, down
// or up and are never set. Main thread only.

#include <bitset>
#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputAxisNameIndex.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Math/Vector2.h"

class PPtrRemapTransfer;
class SafeReadTransfer;
class StreamReadTransfer;
class StreamWriteTransfer;
class SwappedStreamReadTransfer;
class TypeTreeBuilder;

class InputManager : public GlobalGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(InputManager, GlobalGameManager, 13)

    static constexpr int kLayoutVersion = 2;

    explicit InputManager(MemLabelIdentifier label);
    ~InputManager() override = default;

    // Attaches the factory and the class hooks to the core record of ClassID 13 (a run-time
    // initialisation entry of this file does so at start-up).
    static bool RegisterFactory();
    // The class hooks: the key-name map and the manager's player-loop steps.
    static void InitializeClass();
    static void CleanupClass();

    // Feeding the state.
    // Down sets the held bit and, when the key was not held, its down edge; up clears the held bit
    // and, when it was held, sets its up edge. Codes outside 1 to 569 are ignored.
    void SetKeyState(int keyCode, bool down);
    // Rows and axes outside the table are ignored.
    void SetJoystickPosition(int joystick, int axis, float value);
    float GetJoystickPosition(int joystick, int axis) const;
    void SetMouseDelta(float moveX, float moveY, float scrollX, float scrollY);
    void SetMousePosition(const Vector2f& position) { m_MousePos = position; }
    void AppendInputString(const char* utf8, std::size_t length);

    // Reading the state. A key is held while its bit is set or it went down this frame.
    bool GetKey(int keyCode) const;
    bool GetKeyDown(int keyCode) const;
    bool GetKeyUp(int keyCode) const;
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;
    const float* GetMouseDelta() const { return m_MouseDelta; }
    const Vector2f& GetMousePosition() const { return m_MousePos; }
    const core::string& GetInputString() const { return m_InputString; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool focused) { m_TextFieldInput = focused; }
    bool GetEatKeyPressOnTextFieldFocus() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool eat) { m_EatKeyPressOnTextFieldFocus = eat; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool IsIMEEnabled() const;
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    // The two quit flags are always raised and cleared together.
    void SetQuitRequested(bool quit)
    {
        m_QuitRequested = quit;
        m_ShouldQuit = quit;
    }
    bool IsQuitRequested() const { return m_QuitRequested; }
    bool ShouldQuit() const { return m_ShouldQuit; }

    // Axes by name: the value of largest magnitude among the axes of that name, 0 without one.
    float GetAxis(const core::string& name) const;
    float GetAxisRaw(const core::string& name) const;
    // Some axis of the name has a button held (any kind of axis) or, for the Down and Up forms,
    // pressed or released this frame (key and button axes only).
    bool GetButton(const core::string& name) const;
    bool GetButtonDown(const core::string& name) const;
    bool GetButtonUp(const core::string& name) const;
    // Whether some axis has the name; the script interface reports unknown names itself.
    bool HasAxis(const core::string& name) const;

    // The frame's axis computation: joysticks folded into row 0, then every axis updated.
    void ProcessInput();
    // Every axis, key set, joystick position and the mouse motion back to rest.
    void ResetInputAxes();
    // The end of the frame: the key edges, the mouse motion and the typed text are dropped.
    void ClearFrameState();

    // The axes for change: the next query by name sees the names as they are then.
    dynamic_array<InputAxis>& GetAxes()
    {
        m_AxisNames.Invalidate();
        return m_Axes;
    }
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    // Appends the default axes, and the Submit and Cancel axes alone.
    void MakeDefault();
    void AddSubmitCancelAxes();

    // The input state block: the axes, the joystick table, the three key sets, the mouse motion,
    // scroll and position, in this machine's byte order; the cluster synchronisation sends it from
    // the master to every slave each frame. Reading takes a block of this layout only: another one,
    // or one cut short, is reported and changes nothing (false).
    void WriteSyncState(StreamWriteTransfer& transfer);
    bool ReadSyncState(StreamReadTransfer& transfer);

    void Reset() override;
    void CheckConsistency() override;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    template <class Test>
    bool AnyButton(const core::string& name, bool keyAxesOnly, Test test) const;

    dynamic_array<InputAxis> m_Axes;
    // Built by the queries, which are const.
    mutable InputAxisNameIndex m_AxisNames;
    std::bitset<kKeyCount> m_CurrentKeyState;
    std::bitset<kKeyCount> m_ThisFrameKeyDown;
    std::bitset<kKeyCount> m_ThisFrameKeyUp;
    float m_MouseDelta[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // motion x, y; scroll x, y
    Vector2f m_MousePos = Vector2f(0.0f, 0.0f);
    float m_JoystickPos[kMaxJoysticks][kMaxJoystickAxes] = {};
    core::string m_InputString;
    core::string m_CompositionString;
    Vector2f m_CompositionCursorPos = Vector2f(0.0f, 0.0f);
    bool m_TextFieldInput = false;
    bool m_EatKeyPressOnTextFieldFocus = true;
    int m_IMECompositionMode = 0;
    bool m_IMEIsSelected = false;
    bool m_QuitRequested = false;
    bool m_ShouldQuit = false;
    bool m_SimulateMouseWithTouches = true;
};

// The manager of slot 1, which callers expect to exist; the other form is null when it does not.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
