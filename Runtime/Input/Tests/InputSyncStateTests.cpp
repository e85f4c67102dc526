// The input state block: its layout, read by an independent decoder of the bytes, a round trip
// that reproduces the whole run-time state, and blocks of another layout or cut short refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Input/Tests/ScopedInputManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

namespace
{
// Adapters for the one-call stream helpers.
struct SyncWriter
{
    InputManager& input;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        input.WriteSyncState(transfer);
    }
};

struct SyncReader
{
    InputManager& input;
    bool accepted = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        accepted = input.ReadSyncState(transfer);
    }
};

// Reads the block's fields as the layout gives them, independently of the engine's readers.
class BlockCursor
{
public:
    explicit BlockCursor(const TestBytes& bytes) : m_Bytes(bytes) {}
    template <class T>
    T Next()
    {
        T value{};
        if (m_Offset + sizeof(T) <= m_Bytes.size())
            std::memcpy(&value, m_Bytes.data() + m_Offset, sizeof(T));
        m_Offset += sizeof(T);
        return value;
    }
    void Skip(size_t count) { m_Offset += count; }
    void Align() { m_Offset = (m_Offset + 3) & ~size_t(3); }
    size_t Offset() const { return m_Offset; }
    std::string String()
    {
        const std::int32_t length = Next<std::int32_t>();
        std::string text(reinterpret_cast<const char*>(m_Bytes.data() + m_Offset),
                         static_cast<size_t>(length));
        m_Offset += static_cast<size_t>(length);
        Align();
        return text;
    }

private:
    const TestBytes& m_Bytes;
    size_t m_Offset = 0;
};

class InputSyncState : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_World.IsReady()); }

    InputManager& Input() { return m_World.Get(); }

    // A manager in the middle of a frame: keys held, pressed and released, motion, joysticks.
    void MakeBusy(InputManager& input)
    {
        input.MakeDefault();
        input.SetKeyState(kKeySpace, true);
        input.ClearFrameState();
        input.SetKeyState(kKeySpace, false);                           // up this frame
        input.SetKeyState(StringToKey("joystick 11 button 19"), true); // the last code: 569
        input.SetKeyState(StringToKey("a"), true);
        input.SetMouseDelta(1.5f, -2.0f, 0.25f, 3.0f);
        input.SetMousePosition(Vector2f(320.0f, 17.5f));
        input.SetJoystickPosition(0, 0, -1.0f);
        input.SetJoystickPosition(11, 27, 0.5f);
        input.SetJoystickPosition(3, 5, 0.125f);
    }

    ScopedInputManager m_World;
};

TEST_F(InputSyncState, TheBlockHasTheAxesTheJoystickTableTheKeySetsAndTheMouseInOrder)
{
    InputManager& input = Input();
    MakeBusy(input);
    SyncWriter writer{input};
    const TestBytes bytes = WriteToBytes(writer);

    BlockCursor block(bytes);
    ASSERT_EQ(block.Next<std::int32_t>(), static_cast<std::int32_t>(input.GetAxes().size()));
    for (const InputAxis& axis : input.GetAxes())
    {
        EXPECT_EQ(block.String(), axis.GetName().c_str());
        block.String(); // the descriptive names
        block.String();
        for (std::int32_t key :
             {axis.negativeButton, axis.positiveButton, axis.altNegativeButton, axis.altPositiveButton})
            EXPECT_EQ(block.String(), GetKeyName(key));
        EXPECT_EQ(block.Next<float>(), axis.gravity);
        EXPECT_EQ(block.Next<float>(), axis.dead);
        EXPECT_EQ(block.Next<float>(), axis.sensitivity);
        EXPECT_EQ(block.Next<std::uint8_t>(), axis.snap ? 1 : 0);
        EXPECT_EQ(block.Next<std::uint8_t>(), axis.invert ? 1 : 0);
        block.Align();
        EXPECT_EQ(block.Next<std::int32_t>(), axis.type);
        EXPECT_EQ(block.Next<std::int32_t>(), axis.axis);
        EXPECT_EQ(block.Next<std::int32_t>(), axis.joyNum);
    }
    block.Align();
    ASSERT_EQ(block.Next<std::int32_t>(), 12);
    for (int row = 0; row < 12; ++row)
    {
        ASSERT_EQ(block.Next<std::int32_t>(), 28);
        for (int axis = 0; axis < 28; ++axis)
            EXPECT_EQ(block.Next<float>(), input.GetJoystickPosition(row, axis)) << row << "," << axis;
    }
    const struct
    {
        std::vector<int> keys; // the set bits
    } sets[] = {{{StringToKey("a"), 569}}, {{StringToKey("a"), 569}}, {{kKeySpace}}};
    for (const auto& set : sets)
    {
        ASSERT_EQ(block.Next<std::int32_t>(), 570);
        ASSERT_EQ(block.Next<std::int32_t>(), 72);
        std::vector<std::uint32_t> expected(18, 0);
        for (int key : set.keys)
            expected[static_cast<size_t>(key / 32)] |= 1u << (key % 32);
        for (std::uint32_t word : expected)
            EXPECT_EQ(block.Next<std::uint32_t>(), word);
    }
    for (float value : {1.5f, -2.0f, 0.25f, 3.0f, 320.0f, 17.5f})
        EXPECT_EQ(block.Next<float>(), value);
    EXPECT_EQ(block.Next<std::int32_t>(), 0);
    EXPECT_EQ(block.Next<std::int32_t>(), 0);
    EXPECT_EQ(block.Offset(), bytes.size());
}

TEST_F(InputSyncState, ASlaveReadingTheBlockSeesTheMastersInput)
{
    InputManager& master = Input();
    MakeBusy(master);
    master.GetAxes()[0].sensitivity = 7.0f;
    SyncWriter writer{master};
    const TestBytes bytes = WriteToBytes(writer);

    InputManager* slave = static_cast<InputManager*>(
        ProduceObject(TypeOf<InputManager>(), 0, kMemManager, kCreateObjectDefault));
    ASSERT_NE(slave, nullptr);
    slave->SetKeyState(kKeyEscape, true);
    SyncReader reader{*slave};
    const TestReadResult result = ReadFromBytes(reader, bytes);
    EXPECT_TRUE(reader.accepted);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.consumed, bytes.size());

    for (int key = 0; key < kKeyCount; ++key)
    {
        EXPECT_EQ(slave->GetKey(key), master.GetKey(key)) << key;
        EXPECT_EQ(slave->GetKeyDown(key), master.GetKeyDown(key)) << key;
        EXPECT_EQ(slave->GetKeyUp(key), master.GetKeyUp(key)) << key;
    }
    EXPECT_FALSE(slave->GetKey(kKeyEscape));
    for (int row = 0; row < kMaxJoysticks; ++row)
        for (int axis = 0; axis < kMaxJoystickAxes; ++axis)
            EXPECT_EQ(slave->GetJoystickPosition(row, axis), master.GetJoystickPosition(row, axis));
    EXPECT_EQ(std::memcmp(slave->GetMouseDelta(), master.GetMouseDelta(), 4 * sizeof(float)), 0);
    EXPECT_EQ(slave->GetMousePosition(), master.GetMousePosition());
    ASSERT_EQ(slave->GetAxes().size(), master.GetAxes().size());
    EXPECT_EQ(slave->GetAxes()[0].sensitivity, 7.0f);
    // The axes' values are not in the block: from the same device state the slave's frame computes
    // the master's values.
    slave->ProcessInput();
    master.ProcessInput();
    for (const char* name : {"Horizontal", "Fire1", "Mouse X", "Mouse ScrollWheel", "Jump"})
    {
        EXPECT_EQ(slave->GetAxis(core::string(name)), master.GetAxis(core::string(name))) << name;
        EXPECT_EQ(slave->GetButton(core::string(name)), master.GetButton(core::string(name))) << name;
    }
    EXPECT_NE(master.GetAxis(core::string("Mouse X")), 0.0f);
    DeleteObject(slave);
}

TEST_F(InputSyncState, BlocksOfAnotherLayoutOrCutShortChangeNothing)
{
    InputManager& master = Input();
    MakeBusy(master);
    SyncWriter writer{master};
    const TestBytes bytes = WriteToBytes(writer);
    const size_t table = bytes.size() - 6 * 4 - 8 - 3 * (8 + 72) - 12 * (4 + 28 * 4) - 4;
    ASSERT_EQ(table % 4, 0u);

    struct Case
    {
        const char* what;
        size_t offset; // where a 32-bit value is replaced; SIZE_MAX: the block is cut instead
        std::int32_t value;
        size_t cut;
    };
    const size_t keys = bytes.size() - 6 * 4 - 8 - 3 * (8 + 72);
    const Case cases[] = {
        {"thirteen joystick rows", table, 13, 0},
        {"a row of 27 axes", table + 4, 27, 0},
        {"a key set of 512 bits", keys, 512, 0},
        {"a key set of 64 bytes", keys + 4, 64, 0},
        {"an axis count past the block", 0, 100000, 0},
        {"a negative axis count", 0, -1, 0},
        {"cut in the mouse", SIZE_MAX, 0, bytes.size() - 10},
        {"cut in the keys", SIZE_MAX, 0, keys + 20},
    };
    for (const Case& c : cases)
    {
        TestBytes changed = bytes;
        if (c.offset == SIZE_MAX)
            changed.resize(c.cut);
        else
            std::memcpy(changed.data() + c.offset, &c.value, sizeof(c.value));
        InputManager* slave = static_cast<InputManager*>(
            ProduceObject(TypeOf<InputManager>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(slave, nullptr);
        slave->MakeDefault();
        slave->SetKeyState(kKeyEscape, true);
        slave->SetJoystickPosition(1, 1, 0.75f);
        const size_t axes = slave->GetAxes().size();
        LogCapture log;
        SyncReader reader{*slave};
        ReadFromBytes(reader, changed);
        EXPECT_FALSE(reader.accepted) << c.what;
        EXPECT_TRUE(slave->GetKey(kKeyEscape)) << c.what;
        EXPECT_FALSE(slave->GetKey(kKeySpace) || slave->GetKeyUp(kKeySpace)) << c.what;
        EXPECT_EQ(slave->GetJoystickPosition(1, 1), 0.75f) << c.what;
        EXPECT_EQ(slave->GetAxes().size(), axes) << c.what;
        bool reported = false;
        for (const LogCapture::Entry& entry : log.Entries())
            reported = reported || entry.message.find("input state block") != std::string::npos;
        EXPECT_TRUE(reported) << c.what;
        DeleteObject(slave);
    }
}

TEST_F(InputSyncState, TheKeyOfCodeZeroIsNeverReadFromABlock)
{
    InputManager& master = Input();
    SyncWriter writer{master};
    TestBytes bytes = WriteToBytes(writer);
    const size_t firstSet = bytes.size() - 6 * 4 - 8 - 3 * (8 + 72);
    bytes[firstSet + 8] |= 1; // bit 0 of the held keys
    SyncReader reader{master};
    ReadFromBytes(reader, bytes);
    EXPECT_TRUE(reader.accepted);
    EXPECT_FALSE(master.GetAnyKey()) << "a block with key 0 held must not read as any key";
}
} // namespace
