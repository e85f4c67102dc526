// The input state block: the input manager's whole run-time state in this machine's byte order,
// which the cluster synchronisation sends from the master to every slave each frame.

#include <cstring>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"

namespace
{
constexpr std::int32_t kKeySetWords = (kKeyCount + 31) / 32;
constexpr std::int32_t kKeySetBytes = kKeySetWords * 4;

using KeySetWords = std::uint32_t[kKeySetWords];

// Bit k of a key set is bit k mod 32 of word k / 32; the bits above the last key stay clear.
void PackKeySet(const std::bitset<kKeyCount>& keys, KeySetWords& words)
{
    std::memset(words, 0, sizeof(KeySetWords));
    for (int k = 0; k < kKeyCount; ++k)
    {
        if (keys.test(static_cast<std::size_t>(k)))
            words[k / 32] |= 1u << (k % 32);
    }
}

void UnpackKeySet(const KeySetWords& words, std::bitset<kKeyCount>& keys)
{
    keys.reset();
    for (int k = 0; k < kKeyCount; ++k)
    {
        if ((words[k / 32] >> (k % 32)) & 1u)
            keys.set(static_cast<std::size_t>(k));
    }
    // Code 0 is no key: held, it would make every any-key test true.
    keys.reset(0);
}

template <class Transfer>
void TransferInt(Transfer& transfer, std::int32_t& value)
{
    transfer.TransferBasicData(value);
}
} // namespace

void InputManager::WriteSyncState(StreamWriteTransfer& transfer)
{
    transfer.Transfer(m_Axes, "m_Axes");
    transfer.Align();
    std::int32_t rows = kMaxJoysticks;
    TransferInt(transfer, rows);
    for (auto& row : m_JoystickPos)
    {
        std::int32_t values = kMaxJoystickAxes;
        TransferInt(transfer, values);
        for (float& value : row)
            transfer.TransferBasicData(value);
        transfer.Align();
    }
    transfer.Align();
    for (const std::bitset<kKeyCount>* keys : {&m_CurrentKeyState, &m_ThisFrameKeyDown, &m_ThisFrameKeyUp})
    {
        std::int32_t bits = kKeyCount;
        TransferInt(transfer, bits);
        KeySetWords words;
        PackKeySet(*keys, words);
        std::int32_t bytes = kKeySetBytes;
        transfer.TransferTypelessDataHeader(&bytes, "bitblocks");
        transfer.TransferTypelessData(bytes, words);
    }
    for (float& value : m_MouseDelta)
        transfer.TransferBasicData(value);
    transfer.TransferBasicData(m_MousePos.x);
    transfer.TransferBasicData(m_MousePos.y);
    std::int32_t reserved[2] = {0, 0};
    TransferInt(transfer, reserved[0]);
    TransferInt(transfer, reserved[1]);
}

bool InputManager::ReadSyncState(StreamReadTransfer& transfer)
{
    // Everything is read aside first: a block of another layout, or one cut short, changes nothing.
    dynamic_array<InputAxis> axes(kMemInput);
    transfer.Transfer(axes, "m_Axes");
    transfer.Align();
    bool matches = true;
    std::int32_t rows = 0;
    TransferInt(transfer, rows);
    matches = matches && rows == kMaxJoysticks;
    float joysticks[kMaxJoysticks][kMaxJoystickAxes] = {};
    for (int row = 0; matches && row < kMaxJoysticks; ++row)
    {
        std::int32_t values = 0;
        TransferInt(transfer, values);
        matches = values == kMaxJoystickAxes;
        for (int axis = 0; matches && axis < kMaxJoystickAxes; ++axis)
            transfer.TransferBasicData(joysticks[row][axis]);
        transfer.Align();
    }
    transfer.Align();
    KeySetWords keyWords[3];
    for (int set = 0; matches && set < 3; ++set)
    {
        std::int32_t bits = 0;
        TransferInt(transfer, bits);
        std::int32_t bytes = 0;
        transfer.TransferTypelessDataHeader(&bytes, "bitblocks");
        matches = bits == kKeyCount && bytes == kKeySetBytes;
        if (matches)
            transfer.TransferTypelessData(bytes, keyWords[set]);
    }
    float mouseDelta[4] = {};
    Vector2f mousePos(0.0f, 0.0f);
    std::int32_t reserved[2] = {};
    if (matches)
    {
        for (float& value : mouseDelta)
            transfer.TransferBasicData(value);
        transfer.TransferBasicData(mousePos.x);
        transfer.TransferBasicData(mousePos.y);
        TransferInt(transfer, reserved[0]);
        TransferInt(transfer, reserved[1]);
    }
    if (!matches || transfer.IsOutOfBounds())
    {
        ErrorString("The input state block does not match this player's input layout; it is ignored");
        return false;
    }
    m_Axes = std::move(axes);
    m_AxisNames.Invalidate();
    std::memcpy(m_JoystickPos, joysticks, sizeof(m_JoystickPos));
    UnpackKeySet(keyWords[0], m_CurrentKeyState);
    UnpackKeySet(keyWords[1], m_ThisFrameKeyDown);
    UnpackKeySet(keyWords[2], m_ThisFrameKeyUp);
    std::memcpy(m_MouseDelta, mouseDelta, sizeof(m_MouseDelta));
    m_MousePos = mousePos;
    return true;
}
