#include "Runtime/Input/InputPlayerLoop.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"

namespace
{
// The text-field flag as it was before the GUI of this frame ran.
bool s_TextFieldInputBeforeGUI = false;

void ProcessInputAxesStep()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && IsWorldPlayingThisFrame())
        input->ProcessInput();
}

void SaveTextFieldInputFlagStep()
{
    const InputManager* input = GetInputManagerPtr();
    s_TextFieldInputBeforeGUI = input != nullptr && input->GetTextFieldInput();
}

void ClearInputFrameStateStep()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ClearFrameState();
}

void ResetInputOnTextFieldChangeStep()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->GetTextFieldInput() && !s_TextFieldInputBeforeGUI)
        input->ResetInputAxes();
}
} // namespace

void InstallInputPlayerLoopSteps()
{
    PlayerLoopCallbacks& steps = GetPlayerLoopCallbacks();
    steps.ProcessInputAxes = &ProcessInputAxesStep;
    steps.SaveTextFieldInputFlag = &SaveTextFieldInputFlagStep;
    steps.ClearInputFrameState = &ClearInputFrameStateStep;
    steps.ResetInputOnTextFieldChange = &ResetInputOnTextFieldChangeStep;
}

void RemoveInputPlayerLoopSteps()
{
    PlayerLoopCallbacks& steps = GetPlayerLoopCallbacks();
    steps.ProcessInputAxes = nullptr;
    steps.SaveTextFieldInputFlag = nullptr;
    steps.ClearInputFrameState = nullptr;
    steps.ResetInputOnTextFieldChange = nullptr;
    s_TextFieldInputBeforeGUI = false;
}
