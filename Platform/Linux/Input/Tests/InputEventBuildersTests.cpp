// The input event builders and the pointer state they keep.

#include <gtest/gtest.h>

#include "Platform/Linux/Input/InputEventBuilders.h"
#include "Platform/Linux/Input/PointerState.h"
#include "Runtime/Input/KeyCodes.h"

namespace
{
class InputEventBuildersTest : public testing::Test
{
protected:
    void SetUp() override { GetPointerState() = PointerState(); }
    void TearDown() override { GetPointerState() = PointerState(); }
};

TEST_F(InputEventBuildersTest, MouseEventsKeepTheirKindsAndOthersAreIgnored)
{
    struct Case
    {
        std::uint64_t type;
        std::uint64_t built;
        int button;
    };
    const Case cases[] = {
        {kMouseDown, kMouseDown, 2}, {kMouseUp, kMouseUp, 2},         {kMouseMove, kMouseMove, 0},
        {kMouseDrag, kMouseDrag, 2}, {kDragUpdated, kDragUpdated, 2}, {kDragPerform, kDragPerform, 2},
        {kDragEnd, kDragEnd, 2},     {kKeyDown, kIgnore, 0},          {kScrollWheel, kIgnore, 0},
        {kContextClick, kIgnore, 0},
    };
    for (const Case& c : cases)
    {
        const InputEvent event = MakeMouseEvent(c.type, Vector2f(3.0f, 4.0f), 2, kShift, 1000);
        EXPECT_EQ(event.type, c.built) << c.type;
        EXPECT_EQ(event.button, c.button) << c.type;
        EXPECT_EQ(event.modifiers, static_cast<std::uint32_t>(kShift));
        EXPECT_EQ(event.mousePosition, Vector2f(3.0f, 4.0f));
        EXPECT_EQ(event.clickCount, c.type == kMouseDown || c.type == kMouseUp ? 1 : 0) << c.type;
        EXPECT_EQ(event.character, 0);
        EXPECT_EQ(event.keyCode, 0);
    }
}

TEST_F(InputEventBuildersTest, LeftPressesWithin250MillisecondsCountTwoClicks)
{
    struct Case
    {
        std::uint64_t type;
        int button;
        std::uint32_t timestamp;
        int clicks;
    };
    const Case cases[] = {
        {kMouseDown, 0, 100, 1}, // the first press after start-up, however early
        {kMouseUp, 0, 120, 1},   // the first release
        {kMouseDown, 0, 300, 2}, // 200 ms after the last press
        {kMouseUp, 0, 330, 2},   // 210 ms after the last release
        {kMouseDown, 0, 550, 1}, // exactly 250 ms: one click
        {kMouseDown, 0, 850, 1}, // 300 ms
        {kMouseDown, 1, 900, 1}, // other buttons always one
        {kMouseDown, 1, 910, 1},
        {kMouseDown, 0, 1000, 2}, // the right presses did not move the left clock
        {kMouseDown, 0, 0xFFFFFFF0u, 1},
        {kMouseDown, 0, 0x00000010u, 2}, // 32 ms across the wrap of SDL's counter
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeMouseEvent(c.type, Vector2f(0.0f, 0.0f), c.button, 0, c.timestamp).clickCount, c.clicks)
            << c.timestamp;
}

TEST_F(InputEventBuildersTest, DeltasRunFromTheLastMouseOrWheelEvent)
{
    EXPECT_EQ(MakeMouseEvent(kMouseMove, Vector2f(10.0f, 5.0f), 0, 0, 0).delta, Vector2f(10.0f, 5.0f));
    EXPECT_EQ(MakeMouseEvent(kMouseDrag, Vector2f(12.0f, 2.0f), 0, 0, 0).delta, Vector2f(2.0f, -3.0f));
    const InputEvent wheel = MakeScrollWheelEvent(Vector2f(40.0f, 40.0f), Vector2f(0.0f, 1.5f), kAlt);
    EXPECT_EQ(wheel.type, static_cast<std::uint64_t>(kScrollWheel));
    EXPECT_EQ(wheel.delta, Vector2f(0.0f, 1.5f)) << "a wheel event carries the scroll it is given";
    EXPECT_EQ(wheel.modifiers, static_cast<std::uint32_t>(kAlt));
    EXPECT_EQ(MakeMouseEvent(kMouseMove, Vector2f(41.0f, 40.0f), 0, 0, 0).delta, Vector2f(1.0f, 0.0f));
    // An ignored kind still moves the base.
    MakeMouseEvent(kKeyUp, Vector2f(0.0f, 0.0f), 0, 0, 0);
    EXPECT_EQ(MakeMouseEvent(kMouseMove, Vector2f(1.0f, 1.0f), 0, 0, 0).delta, Vector2f(1.0f, 1.0f));
}

TEST_F(InputEventBuildersTest, KeyEventsAddTheirOwnModifierAndClearFunctionKeyCharacters)
{
    struct Case
    {
        int keyCode;
        int character;
        std::uint32_t modifiers;
        std::uint32_t built;
        int builtCharacter;
    };
    const Case cases[] = {
        {97, 97, 0, 0, 97},
        {97, 65, kShift, kShift, 65},
        {13, 13, 0, 0, 10},
        {271, 10, 0, 0, 10}, // keypad enter is below the function range
        {8, 8, 0, kFunctionKey, 0},
        {127, 127, kControl, kControl | kFunctionKey, 0},
        {282, 282, 0, kFunctionKey, 0},
        {273, 273, 0, kFunctionKey, 0},
        {314, 314, 0, kFunctionKey, 0},
        {315, 315, 0, 0, 315}, // help is past the range and keeps its code
        {27, 27, 0, 0, 27},
        {304, 304, 0, kShift | kFunctionKey, 0},
        {303, 303, 0, kShift | kFunctionKey, 0},
        {306, 306, 0, kControl | kFunctionKey, 0},
        {305, 305, 0, kControl | kFunctionKey, 0},
        {308, 308, 0, kAlt | kFunctionKey, 0},
        {307, 307, 0, kAlt | kFunctionKey, 0},
        {301, 301, 0, kCapsLock | kFunctionKey, 0},
        {311, 311, 0, kCommand | kFunctionKey, 0},
        {312, 312, 0, kCommand | kFunctionKey, 0},
        {310, 310, 0, kFunctionKey, 0}, // "left cmd" adds no modifier of its own
        {0, 0x263A, 0, 0, 0x263A},
    };
    for (const Case& c : cases)
    {
        const InputEvent event =
            MakeKeyEvent(kKeyDown, c.keyCode, c.character, c.modifiers, Vector2f(7.0f, 8.0f));
        EXPECT_EQ(event.type, static_cast<std::uint64_t>(kKeyDown));
        EXPECT_EQ(event.keyCode, c.keyCode);
        EXPECT_EQ(event.modifiers, c.built) << c.keyCode;
        EXPECT_EQ(event.character, c.builtCharacter) << c.keyCode;
        EXPECT_EQ(event.mousePosition, Vector2f(7.0f, 8.0f));
        EXPECT_FALSE(event.keyRepeat);
        EXPECT_EQ(event.clickCount, 0);
    }
}

TEST_F(InputEventBuildersTest, ResetsClearThePointer)
{
    PointerState& pointer = GetPointerState();
    pointer.position = Vector2f(5.0f, 6.0f);
    pointer.motion[0] = 3.0f;
    pointer.motion[1] = -2.0f;
    pointer.scroll[1] = 1.5f;
    ResetInputAxes(); // without an input manager only the motion goes
    EXPECT_EQ(pointer.motion[0], 0.0f);
    EXPECT_EQ(pointer.motion[1], 0.0f);
    EXPECT_EQ(pointer.scroll[1], 1.5f);
    EXPECT_EQ(pointer.position, Vector2f(5.0f, 6.0f));
    ResetMouseState();
    EXPECT_EQ(pointer.scroll[1], 0.0f);
    EXPECT_EQ(pointer.position, Vector2f(0.0f, 0.0f));
}
} // namespace
