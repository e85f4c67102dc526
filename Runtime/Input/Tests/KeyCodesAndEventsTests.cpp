#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
TEST(KeyCodesTest, NamesAndCodesConvertBothWaysAndMatchExactly)
{
    struct Case
    {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"space", 32},
        {"Space", 0},
        {"a", 97},
        {"A", 0},
        {"0", 48},
        {"!", 33},
        {"[", 91},
        {"`", 96},
        {"delete", 127},
        {"world 0", 160},
        {"world 95", 255},
        {"[0]", 256},
        {"[.]", 266},
        {"[+]", 270},
        {"enter", 271},
        {"equals", 272},
        {"up", 273},
        {"page down", 281},
        {"f1", 282},
        {"f15", 296},
        {"numlock", 300},
        {"left super", 311},
        {"undo", 322},
        {"mouse 0", 323},
        {"mouse 6", 329},
        {"joystick button 0", 330},
        {"joystick button 19", 349},
        {"joystick 1 button 0", 350},
        {"joystick 11 button 19", 569},
        {"joystick 12 button 0", 0},
        {"", 0},
        {"space ", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringToKey(c.name), c.code) << '"' << c.name << '"';
        if (c.code != 0)
        {
            EXPECT_STREQ(GetKeyName(c.code), c.name);
        }
    }
    EXPECT_EQ(StringToKey(GetJoystickButtonName(12, 0)), 0);
    EXPECT_EQ(GetJoystickButtonKeyCode(12, 0), 0);
    EXPECT_EQ(GetJoystickButtonKeyCode(3, 20), 0);
    EXPECT_EQ(GetJoystickButtonKeyCode(2, 5), 350 + 20 + 5);
    EXPECT_EQ(std::string(GetJoystickButtonName(0, 3).c_str()), "joystick button 3");
    EXPECT_EQ(std::string(GetJoystickButtonName(2, 5).c_str()), "joystick 2 button 5");
    const core::string withNul("space\0x", 7);
    EXPECT_EQ(StringToKey(withNul), 0) << "a name holding a NUL is no key's";
}

TEST(KeyCodesTest, EveryNamedCodeHasItsOwnNameAndTheRestHaveNone)
{
    std::set<std::string> seen;
    const int unnamed[] = {0, 1, 7, 10, 11, 14, 18, 20, 26, 28, 31, 37, 65, 90, 123, 126, 128, 159, 297, 299};
    for (int code : unnamed)
        EXPECT_STREQ(GetKeyName(code), "") << code;
    for (int code : {-1, 570, 100000})
        EXPECT_STREQ(GetKeyName(code), "") << code;
    int named = 0;
    for (int code = 0; code < kKeyCount; ++code)
    {
        const std::string name = GetKeyName(code);
        if (name.empty())
            continue;
        ++named;
        EXPECT_TRUE(seen.insert(name).second) << "two codes share " << name;
        EXPECT_EQ(StringToKey(name.c_str()), code) << name;
    }
    EXPECT_EQ(named, static_cast<int>(seen.size()));
}

InputEvent KeyEvent(int keyCode, int character, std::uint32_t modifiers = 0)
{
    InputEvent event;
    event.type = kKeyDown;
    event.keyCode = static_cast<std::uint16_t>(keyCode);
    event.character = static_cast<std::uint16_t>(character);
    event.modifiers = modifiers;
    return event;
}

TEST(InputEventTest, KeyEventsAreNormalised)
{
    struct Case
    {
        int keyCode;
        int character;
        std::uint32_t modifiers;
        int wantCharacter;
        std::uint32_t wantModifiers;
    };
    const Case cases[] = {
        {273, 0, 0, 0, kFunctionKey},            // an arrow is a function key
        {277, 0, 0, 0, 0},                       // insert is not
        {277, 0, kFunctionKey, 0, kFunctionKey}, // and keeps what it had
        {256, 48, kFunctionKey, 48, 0},          // keypad keys are not function keys
        {13, 13, 0, 10, 0},                      // a carriage return becomes a line feed
        {97, 97, kControl, 0, kControl},         // control drops the character
        {8, 8, 0, 0, kFunctionKey},              // backspace
        {127, 127, 0, 0, kFunctionKey},          // delete
        {296, 0, 0, 0, kFunctionKey},            // f15
    };
    for (const Case& c : cases)
    {
        InputEvent event = KeyEvent(c.keyCode, c.character, c.modifiers);
        event.NormalizeKeyEvent();
        EXPECT_EQ(event.character, c.wantCharacter) << c.keyCode;
        EXPECT_EQ(event.modifiers, c.wantModifiers) << c.keyCode;
    }
}

TEST(InputEventTest, EveryCopyOwnsItsCommandName)
{
    InputEvent* source = new InputEvent(core::string("Copy"), true);
    EXPECT_EQ(source->type, kExecuteCommand);
    InputEvent copy(*source);
    delete source;
    ASSERT_NE(copy.commandName, nullptr);
    EXPECT_STREQ(copy.commandName, "Copy");

    InputEvent plain(3);
    EXPECT_EQ(plain.type, kIgnore);
    EXPECT_EQ(plain.displayIndex, 3);
    copy = plain;
    EXPECT_EQ(copy.commandName, nullptr) << "the old name went with the assignment";
    EXPECT_EQ(copy.displayIndex, 3);
    InputEvent validate(core::string("SelectAll"), false);
    EXPECT_EQ(validate.type, kValidateCommand);
    copy = validate;
    EXPECT_STREQ(copy.commandName, "SelectAll");
    EXPECT_NE(copy.commandName, validate.commandName);
    copy = copy;
    EXPECT_STREQ(copy.commandName, "SelectAll");
}

TEST(InputEventTest, TheDumpDescribesTypeFieldsAndModifiers)
{
    struct Case
    {
        InputEvent event;
        const char* text;
    };
    InputEvent click;
    click.type = kMouseDown;
    click.clickCount = 2;
    click.mousePosition = Vector2f(1.5f, 2.0f);
    InputEvent bell = KeyEvent(7, 7);
    InputEvent letter = KeyEvent(65, 65, kShift | kFunctionKey);
    letter.keyRepeat = true;
    InputEvent strange;
    strange.type = 30;
    InputEvent dragEnd;
    dragEnd.type = kDragEnd;
    const Case cases[] = {
        {click,
         "Event: kMouseDown for display 0\n  Pos (1.500000, 2.000000) \t   Delta: (0.000000, 0.000000)\n"
         "  Button: 0  Click count: 2  Mod: none \n"},
        {bell, "Event: kKeyDown for display 0\n  character: code 7\n  keycode: '7'\n  keyRepeat: false\n"
               "  Mod: none \n"},
        {letter, "Event: kKeyDown for display 0\n  character: 'A'\n  keycode: '65'\n  keyRepeat: true\n"
                 "  Mod: shift fkey \n"},
        {strange, "Event: <unknown> for display 0\n  Mod: none \n"},
        {dragEnd, "Event: <unknown> for display 0\n  Mod: none \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.event.DumpText().c_str()), c.text);
    LogCapture log;
    bell.Dump();
    EXPECT_EQ(log.Output(), cases[1].text);
}

TEST(InputEventQueueTest, TheQueueKeepsOrderRefusesTwoTypesAndFindsTheNewestOfADisplay)
{
    CreateInputEventQueue();
    InputEventQueue& queue = *GetInputEventQueue();
    InputEvent ignored;
    queue.Push(ignored);
    InputEvent context;
    context.type = kContextClick;
    queue.Push(context);
    EXPECT_EQ(queue.GetCount(), 0u);

    for (int i = 0; i < 4; ++i)
    {
        InputEvent event(i % 2);
        event.type = kScrollWheel;
        event.button = i;
        queue.Push(event);
    }
    ASSERT_EQ(queue.GetCount(), 4u);
    EXPECT_EQ(queue.FindLastForDisplay(1)->button, 3);
    EXPECT_EQ(queue.FindLastForDisplay(0)->button, 2);
    EXPECT_EQ(queue.FindLastForDisplay(3), nullptr);
    queue.Erase(0);
    ASSERT_EQ(queue.GetCount(), 3u);
    EXPECT_EQ(queue.Get(0)->button, 1);
    EXPECT_EQ(queue.Get(1)->button, 2);
    InputEvent out;
    out.button = 99;
    ASSERT_TRUE(queue.PopFront(&out));
    EXPECT_EQ(out.button, 1);
    queue.Clear();
    EXPECT_FALSE(queue.PopFront(&out));
    EXPECT_EQ(out.button, 1) << "an empty queue leaves the output alone";
    DestroyInputEventQueue();
    EXPECT_EQ(GetInputEventQueue(), nullptr);
}
} // namespace
