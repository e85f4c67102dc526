#include "Platform/Linux/RemoteScreen/NScreenBridge.h"

#include <cfloat>

#include "Platform/Linux/RemoteScreen/NScreenSharedMem.h"
#include "Platform/Linux/RemoteScreen/OpaqueAlpha.h"
#include "Runtime/BaseClasses/ModuleClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

TypeInfo NScreenBridge::s_TypeInfo;

namespace
{
constexpr int kFirstMouseButtonKey = 323;
constexpr int kMouseButtonCount = 7;
constexpr int kKeyDownKind = 4;
constexpr int kKeyUpKind = 5;

// A size the other process may ask for: whole pixels that fit the pixel area.
bool IsUsableSize(std::int32_t width, std::int32_t height, std::size_t pixelArea)
{
    return width >= 1 && height >= 1 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 <= pixelArea;
}

InputEvent MakeRemoteMouseEvent(int display, const InputManager& input)
{
    InputEvent event(display);
    const Vector2f& position = input.GetMousePosition();
    const float screenHeight = static_cast<float>(GetScreenManager().GetHeight());
    event.mousePosition = Vector2f(position.x, screenHeight - position.y);
    event.delta = Vector2f(input.GetMouseDelta()[0], input.GetMouseDelta()[1]);
    event.pressure = 1.0f;
    event.clickCount = 1;
    return event;
}
} // namespace

void NScreenBridge::RegisterClass()
{
    RegisterModuleObjectClass<NScreenBridge>(&s_TypeInfo, "NScreenBridge", 280);
}

NScreenBridge::NScreenBridge(MemLabelIdentifier label) : Object(label) {}

NScreenBridge::~NScreenBridge()
{
    Close();
}

void NScreenBridge::Open(int id)
{
    Close();
    m_ID = id;
    const core::string name = core::string("MoxelRemoteGameNScreen") + IntToString(id);
    m_SharedMem = MOXEL_NEW(NScreenSharedMem, kMemDefault, NScreenSharedMem::kPixelAreaSize, name);
    if (!m_SharedMem->Open())
        Close();
}

void NScreenBridge::Close()
{
    m_ID = -1;
    if (m_SharedMem != nullptr)
    {
        m_SharedMem->Close();
        MOXEL_DELETE(m_SharedMem, kMemDefault);
    }
    m_SharedMem = nullptr;
}

void NScreenBridge::Update()
{
    if (m_SharedMem == nullptr || !m_SharedMem->IsOpen() || GetScreenManagerPtr() == nullptr ||
        GetInputManagerPtr() == nullptr)
        return;
    if (!m_SharedMem->Lock())
    {
        if (!m_LockTimedOut)
            WarningString("The remote screen's other process holds its lock; frames skip the exchange until it lets go");
        m_LockTimedOut = true;
        return;
    }
    m_LockTimedOut = false;
    NScreenHeader& header = m_SharedMem->GetHeader();
    ExchangeScreen(header);
    TakeInput(header);
    SendRemoteMouseEvents();
    m_SharedMem->Unlock();
}

void NScreenBridge::ExchangeScreen(NScreenHeader& header)
{
    ScreenManager& screen = GetScreenManager();
    const int width = screen.GetWidth();
    const int height = screen.GetHeight();
    if (!IsUsableSize(header.width, header.height, m_SharedMem->GetDataSize()))
        return;
    if (header.width != width || header.height != height)
    {
        screen.SetResolutionImmediate(header.width, header.height, false, 0);
        return;
    }
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr || !device->IsValidState())
        return;
    if (device->CaptureScreenshot(0, 0, width, height, m_SharedMem->GetData()))
        SetAlphaOpaque(m_SharedMem->GetData(), static_cast<std::size_t>(width) * height);
}

void NScreenBridge::TakeInput(NScreenHeader& header)
{
    InputManager& input = GetInputManager();
    // The action stays in the segment, so it is applied again every frame until it changes.
    if (header.mouseButton >= 0 && header.mouseButton < kMouseButtonCount &&
        (header.mouseAction == 0 || header.mouseAction == 1))
        input.SetKeyState(kFirstMouseButtonKey + header.mouseButton, header.mouseAction == 0);

    // Codes outside the key numbering are ignored by SetKeyState.
    const int count = header.keyEventCount < 0 ? 0
                      : header.keyEventCount > NScreenHeader::kMaxKeyEvents ? NScreenHeader::kMaxKeyEvents
                                                                            : header.keyEventCount;
    for (int i = 0; i < count; ++i)
    {
        if (header.keyKinds[i] == kKeyDownKind || header.keyKinds[i] == kKeyUpKind)
            input.SetKeyState(header.keyCodes[i], header.keyKinds[i] == kKeyDownKind);
    }
    header.keyEventCount = 0;

    const Vector2f position(static_cast<float>(header.mouseX), static_cast<float>(header.mouseY));
    input.SetMousePosition(position);
    input.SetMouseDelta(position.x - m_LastMousePosition.x, position.y - m_LastMousePosition.y, 0.0f, 0.0f);
    m_LastMousePosition = position;

    if (header.resetRequest != 0)
    {
        input.ResetInputAxes();
        input.Reset();
        header.mouseAction = 2;
        header.keyEventCount = 0;
        header.resetRequest = 0;
    }
}

void NScreenBridge::SendRemoteMouseEvents()
{
    InputEventQueue* queue = GetInputEventQueue();
    if (queue == nullptr)
        return;
    const InputManager& input = GetInputManager();
    const bool held[2] = {input.GetKey(kFirstMouseButtonKey), input.GetKey(kFirstMouseButtonKey + 1)};
    const float* delta = input.GetMouseDelta();
    if (delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2] + delta[3] * delta[3] > 0.000001f)
    {
        InputEvent move = MakeRemoteMouseEvent(0, input);
        move.type = kMouseMove;
        move.button = 0;
        if (held[0] && m_LastButtonHeld[0])
            move.type = kMouseDrag;
        if (held[1] && m_LastButtonHeld[1])
        {
            move.button |= 1;
            move.type = kMouseDrag;
        }
        queue->Push(move);
    }
    for (int button = 0; button < 2; ++button)
    {
        if (held[button] == m_LastButtonHeld[button])
            continue;
        InputEvent event = MakeRemoteMouseEvent(0, input);
        event.button = button;
        event.type = held[button] ? kMouseDown : kMouseUp;
        queue->Push(event);
        if (!held[button])
        {
            // A release also ends whatever the GUI tracks under the pointer: an up far outside.
            InputEvent outside(0);
            outside.type = kMouseUp;
            outside.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
            queue->Push(outside);
        }
        m_LastButtonHeld[button] = held[button];
    }
}
