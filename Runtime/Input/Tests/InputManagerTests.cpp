#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kInputManagerClassID = 13;

// The stored layout of the first version: the axes alone, before Submit and Cancel existed.
struct OldInputManager
{
    dynamic_array<InputAxis> axes;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(axes, "m_Axes");
        transfer.Align();
    }
};

class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(InputManager::RegisterFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
        InputManager::InitializeClass();
        m_Input = Make();
        ASSERT_NE(m_Input, nullptr);
    }

    void TearDown() override
    {
        for (InputManager* input : m_Made)
            DeleteObject(input);
        InputManager::CleanupClass();
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(kInputManagerClassID, nullptr, 0);
        AttachCoreClassHooks(kInputManagerClassID, nullptr, nullptr, nullptr);
    }

    InputManager* Make()
    {
        auto* input = static_cast<InputManager*>(
            ProduceObject(TypeOf<InputManager>(), 0, kMemManager, kCreateObjectDefault));
        if (input != nullptr)
            m_Made.push_back(input);
        return input;
    }

    InputAxis& FirstAxis(const char* name, int type)
    {
        for (InputAxis& axis : m_Input->GetAxes())
        {
            if (std::strcmp(axis.GetName().c_str(), name) == 0 && axis.type == type)
                return axis;
        }
        ADD_FAILURE() << "no axis " << name;
        return m_Input->GetAxes()[0];
    }

    // One frame of the axes with the given delta time.
    void UpdateAxes(float deltaTime)
    {
        for (InputAxis& axis : m_Input->GetAxes())
            axis.Update(*m_Input, deltaTime);
    }
    // A whole frame: the axes, then the end of the frame that drops the key edges.
    void Frame(float deltaTime)
    {
        UpdateAxes(deltaTime);
        m_Input->ClearFrameState();
    }

    InputManager* m_Input = nullptr;
    std::vector<InputManager*> m_Made;
};

TEST_F(InputManagerTest, AKeyPressedAndReleasedBetweenFramesIsHeldDownAndUpForOneFrame)
{
    const int space = StringToKey("space");
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    EXPECT_TRUE(m_Input->GetKey(space));
    EXPECT_TRUE(m_Input->GetKeyDown(space));
    EXPECT_TRUE(m_Input->GetKeyUp(space));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_TRUE(m_Input->GetAnyKeyDown());
    m_Input->ClearFrameState();
    EXPECT_FALSE(m_Input->GetKey(space));
    EXPECT_FALSE(m_Input->GetKeyDown(space));
    EXPECT_FALSE(m_Input->GetKeyUp(space));
    EXPECT_FALSE(m_Input->GetAnyKey());

    // Held across frames, repeated downs give no new down edge.
    m_Input->SetKeyState(space, true);
    m_Input->ClearFrameState();
    m_Input->SetKeyState(space, true);
    EXPECT_TRUE(m_Input->GetKey(space));
    EXPECT_FALSE(m_Input->GetKeyDown(space));
    m_Input->SetKeyState(space, false);
    EXPECT_TRUE(m_Input->GetKeyUp(space));
    EXPECT_FALSE(m_Input->GetKey(space));
}

TEST_F(InputManagerTest, CodesOutsideTheKeyTableAreNeverSetOrHeld)
{
    for (int code : {0, -1, 570, 100000})
    {
        m_Input->SetKeyState(code, true);
        EXPECT_FALSE(m_Input->GetKey(code)) << code;
        EXPECT_FALSE(m_Input->GetKeyDown(code)) << code;
        EXPECT_FALSE(m_Input->GetKeyUp(code)) << code;
    }
    EXPECT_FALSE(m_Input->GetAnyKey()) << "no bit was set, so no key is held";
    // The default button axes whose other buttons are none do not read as pressed.
    for (const char* name : {"Fire1", "Fire2", "Fire3", "Jump", "Submit", "Cancel"})
        EXPECT_FALSE(m_Input->GetButton(core::string(name))) << name;
}

TEST_F(InputManagerTest, JoystickPositionsOutsideTheTableAreIgnoredAndRowZeroTakesTheLargest)
{
    m_Input->SetJoystickPosition(12, 0, 1.0f);
    m_Input->SetJoystickPosition(1, 28, 1.0f);
    m_Input->SetJoystickPosition(-1, 0, 1.0f);
    EXPECT_EQ(m_Input->GetJoystickPosition(12, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickPosition(1, 28), 0.0f);
    m_Input->SetJoystickPosition(1, 0, 0.5f);
    m_Input->SetJoystickPosition(2, 0, -0.5f); // equal magnitude: the lower joystick keeps it
    m_Input->SetJoystickPosition(2, 1, -0.75f);
    m_Input->SetJoystickPosition(3, 1, 0.25f);
    m_Input->SetJoystickPosition(0, 5, 0.9f); // row 0 is rebuilt each frame
    m_Input->ProcessInput();
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 0), 0.5f);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 1), -0.75f);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 5), 0.0f);
}

TEST_F(InputManagerTest, TheDefaultAxesAreTheEighteenOfTheTable)
{
    const char* names[] = {"Horizontal", "Vertical", "Fire1",
                           "Fire2",      "Fire3",    "Jump",
                           "Mouse X",    "Mouse Y",  "Mouse ScrollWheel",
                           "Horizontal", "Vertical", "Fire1",
                           "Fire2",      "Fire3",    "Jump",
                           "Submit",     "Submit",   "Cancel"};
    const dynamic_array<InputAxis>& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    for (std::size_t i = 0; i < axes.size(); ++i)
        EXPECT_STREQ(axes[i].GetName().c_str(), names[i]) << i;
    EXPECT_EQ(axes[0].positiveButton, StringToKey("right"));
    EXPECT_EQ(axes[0].altNegativeButton, StringToKey("a"));
    EXPECT_EQ(axes[2].altPositiveButton, StringToKey("mouse 0"));
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_EQ(axes[10].type, kAxisJoystickAxis);
    EXPECT_EQ(axes[16].positiveButton, StringToKey("enter"));
    EXPECT_EQ(axes[16].altPositiveButton, StringToKey("space"));
    m_Input->GetAxes().clear();
    m_Input->Reset();
    EXPECT_EQ(m_Input->GetAxes().size(), 18u) << "a reset puts the defaults back";
}

TEST_F(InputManagerTest, KeyAxesRiseAtTheirSensitivityAndFallAtTheirGravity)
{
    InputAxis& horizontal = FirstAxis("Horizontal", kAxisKeyOrMouseButton);
    const int right = StringToKey("right");
    const int left = StringToKey("left");
    m_Input->SetKeyState(right, true);
    std::vector<float> values;
    for (int frame = 0; frame < 5; ++frame)
    {
        UpdateAxes(0.1f);
        values.push_back(horizontal.GetValue());
        EXPECT_EQ(horizontal.GetRawValue(), 1.0f);
        m_Input->ClearFrameState();
    }
    m_Input->SetKeyState(right, false);
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.1f);
        values.push_back(horizontal.GetValue());
    }
    const float expected[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f, 0.7f, 0.4f, 0.1f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-5f) << "frame " << i;
    EXPECT_EQ(horizontal.GetRawValue(), 0.0f);

    // With snap a reversed direction starts from 0.
    m_Input->SetKeyState(right, true);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_NEAR(horizontal.GetValue(), 0.6f, 1e-5f);
    m_Input->SetKeyState(right, false);
    m_Input->SetKeyState(left, true);
    Frame(0.1f);
    EXPECT_EQ(horizontal.GetValue(), 0.0f);
    UpdateAxes(0.1f);
    EXPECT_NEAR(horizontal.GetValue(), -0.3f, 1e-5f);
    EXPECT_EQ(m_Input->GetAxisRaw(core::string("Horizontal")), -1.0f);
    m_Input->ClearFrameState();

    // Both directions: the value holds and the raw value is 0.
    m_Input->SetKeyState(right, true);
    UpdateAxes(0.1f);
    EXPECT_NEAR(horizontal.GetValue(), -0.3f, 1e-5f);
    EXPECT_EQ(horizontal.GetRawValue(), 0.0f);
}

TEST_F(InputManagerTest, JoystickAxesApplyTheirDeadZoneSensitivityAndInversion)
{
    InputAxis& horizontal = FirstAxis("Horizontal", kAxisJoystickAxis);
    struct Case
    {
        float position;
        float value;
    };
    const Case cases[] = {{0.1f, 0.0f},   {0.19f, 0.0f},    {0.595f, 0.5f}, {1.5f, 1.0f},
                          {-1.0f, -1.0f}, {-0.595f, -0.5f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        m_Input->SetJoystickPosition(0, 0, c.position);
        horizontal.Update(*m_Input, 0.1f);
        EXPECT_NEAR(horizontal.GetValue(), c.value, 1e-4f) << c.position;
    }
    // The default Vertical joystick axis reads axis 1 inverted.
    InputAxis& vertical = FirstAxis("Vertical", kAxisJoystickAxis);
    m_Input->SetJoystickPosition(0, 1, 0.5f);
    vertical.Update(*m_Input, 0.1f);
    EXPECT_NEAR(vertical.GetValue(), -0.3827f, 1e-4f);

    // A dead zone of the whole range leaves the axis at rest instead of dividing by zero.
    horizontal.dead = 1.0f;
    for (float position : {0.5f, 1.0f, -1.0f})
    {
        m_Input->SetJoystickPosition(0, 0, position);
        horizontal.Update(*m_Input, 0.1f);
        EXPECT_EQ(horizontal.GetValue(), 0.0f) << position;
    }
    horizontal.dead = 2.0f;
    m_Input->SetJoystickPosition(0, 0, 1.0f);
    horizontal.Update(*m_Input, 0.1f);
    EXPECT_EQ(horizontal.GetValue(), 0.0f);
}

TEST_F(InputManagerTest, MouseAxesReadTheFramesMotionAndScroll)
{
    m_Input->SetMouseDelta(10.0f, -20.0f, 3.0f, 4.0f);
    UpdateAxes(0.1f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string("Mouse X")), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string("Mouse Y")), -2.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string("Mouse ScrollWheel")), 0.4f);
    InputAxis& mouseX = FirstAxis("Mouse X", kAxisMouseMovement);
    mouseX.axis = 3;
    UpdateAxes(0.1f);
    EXPECT_FLOAT_EQ(mouseX.GetValue(), 0.3f) << "axis 3 reads the horizontal scroll";
}

TEST_F(InputManagerTest, QueriesByNameTakeTheLargestMagnitudeAndAreCaseSensitive)
{
    FirstAxis("Horizontal", kAxisKeyOrMouseButton).sensitivity = 5.0f;
    m_Input->SetKeyState(StringToKey("right"), true);
    UpdateAxes(0.1f); // the key axis at 0.5
    FirstAxis("Horizontal", kAxisJoystickAxis).dead = 0.0f;
    m_Input->SetJoystickPosition(0, 0, -0.5f);
    FirstAxis("Horizontal", kAxisJoystickAxis).Update(*m_Input, 0.1f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string("Horizontal")), 0.5f)
        << "equal magnitudes keep the earlier axis";
    m_Input->SetJoystickPosition(0, 0, -0.8f);
    FirstAxis("Horizontal", kAxisJoystickAxis).Update(*m_Input, 0.1f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string("Horizontal")), -0.8f);
    EXPECT_EQ(m_Input->GetAxis(core::string("horizontal")), 0.0f);
    EXPECT_EQ(m_Input->GetAxis(core::string("No Such Axis")), 0.0f);
    EXPECT_FALSE(m_Input->HasAxis(core::string("horizontal")));
    EXPECT_TRUE(m_Input->HasAxis(core::string("Horizontal")));

    // Buttons of any axis count for GetButton; only key axes for the Down and Up forms.
    InputAxis& mouseX = FirstAxis("Mouse X", kAxisMouseMovement);
    mouseX.positiveButton = StringToKey("m");
    m_Input->SetKeyState(StringToKey("m"), true);
    EXPECT_TRUE(m_Input->GetButton(core::string("Mouse X")));
    EXPECT_FALSE(m_Input->GetButtonDown(core::string("Mouse X")));
    m_Input->SetKeyState(StringToKey("space"), true);
    EXPECT_TRUE(m_Input->GetButtonDown(core::string("Jump")));
    EXPECT_TRUE(m_Input->GetButtonDown(core::string("Submit"))) << "the second Submit axis has space";
    m_Input->SetKeyState(StringToKey("space"), false);
    EXPECT_TRUE(m_Input->GetButtonUp(core::string("Jump")));
}

TEST_F(InputManagerTest, QueriesByNameFollowRenamedAddedAndRemovedAxes)
{
    // The answer every query must give: the walk over all axes.
    auto walk = [this](const char* name)
    {
        float result = 0.0f;
        for (const InputAxis& axis : std::as_const(*m_Input).GetAxes())
        {
            if (std::strcmp(axis.GetName().c_str(), name) == 0 &&
                std::fabs(axis.GetValue()) > std::fabs(result))
                result = axis.GetValue();
        }
        return result;
    };
    auto setValue = [this](std::size_t index, float value)
    {
        InputAxis& axis = m_Input->GetAxes()[index];
        axis.type = kAxisJoystickAxis;
        axis.dead = 0.0f;
        axis.sensitivity = 1.0f;
        axis.invert = false;
        axis.joyNum = 1;
        axis.axis = static_cast<int>(index % kMaxJoystickAxes);
        m_Input->SetJoystickPosition(1, axis.axis, value);
        axis.Update(*m_Input, 0.1f);
    };
    ASSERT_STREQ(m_Input->GetAxes()[8].GetName().c_str(), "Mouse ScrollWheel");
    EXPECT_TRUE(m_Input->HasAxis(core::string("Mouse ScrollWheel")));

    // Renamed through the axes: the old name is gone at once and the new one answers.
    m_Input->GetAxes()[8].SetName(core::string("Throttle"));
    setValue(8, 0.25f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string("Throttle")), 0.25f);
    EXPECT_FALSE(m_Input->HasAxis(core::string("Mouse ScrollWheel")));

    // Many more axes than the first table holds, with names sharing prefixes and lengths, some
    // repeated: every name answers what the walk answers, in the walk's order for ties.
    const char* names[] = {"A",
                           "B",
                           "AB",
                           "BA",
                           "Axis 1",
                           "Axis 2",
                           "Axis 10",
                           "Axis 11",
                           "",
                           "Axis 1 left",
                           "Axis 2 left",
                           "Axis 1 right",
                           "A long name past sixteen bytes 1",
                           "A long name past sixteen bytes 2"};
    constexpr int kNames = sizeof(names) / sizeof(names[0]);
    for (int round = 0; round < 60; ++round)
    {
        InputAxis axis(core::string(names[round % kNames]));
        m_Input->GetAxes().push_back(axis);
        setValue(m_Input->GetAxes().size() - 1, ((round * 37) % 19 - 9) / 10.0f);
    }
    for (const char* name : names)
        EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string(name)), walk(name)) << '"' << name << '"';
    for (const InputAxis& axis : std::as_const(*m_Input).GetAxes())
        EXPECT_FLOAT_EQ(m_Input->GetAxis(axis.GetName()), walk(axis.GetName().c_str()))
            << axis.GetName().c_str();

    // Emptied, nothing answers; a reset brings the defaults back.
    m_Input->GetAxes().clear();
    EXPECT_FALSE(m_Input->HasAxis(core::string("Horizontal")));
    EXPECT_EQ(m_Input->GetAxis(core::string("A")), 0.0f);
    m_Input->Reset();
    EXPECT_TRUE(m_Input->HasAxis(core::string("Horizontal")));
    EXPECT_FALSE(m_Input->HasAxis(core::string("A")));
}

TEST_F(InputManagerTest, DescriptiveNamesMarkTheDirections)
{
    const InputAxis& horizontal = FirstAxis("Horizontal", kAxisKeyOrMouseButton);
    EXPECT_STREQ(horizontal.GetDescriptiveName(false).c_str(), "Horizontal (+)");
    EXPECT_STREQ(horizontal.GetDescriptiveName(true).c_str(), "Horizontal (-)");
    const InputAxis& jump = FirstAxis("Jump", kAxisKeyOrMouseButton);
    EXPECT_STREQ(jump.GetDescriptiveName(false).c_str(), "Jump");
    EXPECT_STREQ(jump.GetDescriptiveName(true).c_str(), "Jump (-)");
    InputAxis labelled(core::string("Steer"));
    labelled.descriptiveName = "Right";
    labelled.negativeButton = StringToKey("a");
    EXPECT_STREQ(labelled.GetDescriptiveName(false).c_str(), "Right (+)");
    labelled.descriptiveNegativeName = "Left";
    EXPECT_STREQ(labelled.GetDescriptiveName(false).c_str(), "Right");
    EXPECT_STREQ(labelled.GetDescriptiveName(true).c_str(), "Left");
}

TEST_F(InputManagerTest, ResetsKeepThePointerAndTextWhileTheFrameEndKeepsTheKeysHeld)
{
    m_Input->SetMousePosition(Vector2f(5.0f, 6.0f));
    m_Input->AppendInputString("hi", 2);
    m_Input->SetKeyState(StringToKey("w"), true);
    m_Input->SetJoystickPosition(3, 2, 0.5f);
    m_Input->SetMouseDelta(1, 2, 3, 4);
    UpdateAxes(0.1f);
    m_Input->ResetInputAxes();
    EXPECT_EQ(m_Input->GetMousePosition().x, 5.0f);
    EXPECT_STREQ(m_Input->GetInputString().c_str(), "hi");
    EXPECT_FALSE(m_Input->GetKey(StringToKey("w")));
    EXPECT_EQ(m_Input->GetJoystickPosition(3, 2), 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta()[3], 0.0f);
    EXPECT_EQ(m_Input->GetAxis(core::string("Vertical")), 0.0f);

    m_Input->SetKeyState(StringToKey("w"), true);
    m_Input->SetMouseDelta(1, 2, 3, 4);
    m_Input->ClearFrameState();
    EXPECT_TRUE(m_Input->GetKey(StringToKey("w")));
    EXPECT_EQ(m_Input->GetMouseDelta()[0], 0.0f);
    EXPECT_TRUE(m_Input->GetInputString().empty());
    EXPECT_EQ(m_Input->GetMousePosition().y, 6.0f);
}

TEST_F(InputManagerTest, TheStoredFormKeepsButtonsAsNamesAndOldDataGainsSubmitAndCancel)
{
    InputManager* original = m_Input;
    original->GetAxes()[5].positiveButton = 37; // a code without a name stores the empty name
    original->GetAxes()[0].SetName(core::string("Steer"));
    const TestBytes bytes = WriteObjectStream(*original);
    InputManager* read = Make();
    read->GetAxes().clear();
    const TestReadResult result = ReadObjectStream(*read, bytes);
    EXPECT_FALSE(result.outOfBounds);
    ASSERT_EQ(read->GetAxes().size(), 18u);
    EXPECT_STREQ(read->GetAxes()[0].GetName().c_str(), "Steer");
    EXPECT_EQ(read->GetAxes()[0].GetNameHash(), HashAxisName("Steer", 5)) << "the hash follows the name read";
    EXPECT_EQ(read->GetAxes()[0].positiveButton, StringToKey("right"));
    EXPECT_EQ(read->GetAxes()[5].positiveButton, 0);
    EXPECT_TRUE(read->GetAxes()[10].invert);

    // Data of the first layout, with the fifteen axes it had.
    OldInputManager old;
    for (int i = 0; i < 15; ++i)
        old.axes.push_back(original->GetAxes()[static_cast<std::size_t>(i)]);
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, kNoTransferFlags, &old, sizeof(old));
        builder.BeginTransfer("Base", "InputManager", &old, kNoMetaFlags);
        old.Transfer(builder);
        builder.EndTransfer();
    }
    TestCacheWriter cacher(16);
    StreamWriteTransfer writer;
    writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
    old.Transfer(writer);
    writer.GetCachedWriter().Finish();
    InputManager* upgraded = Make();
    const ObjectSafeReadResult safe = SafeReadObjectStream(*upgraded, tree, cacher.Bytes());
    EXPECT_TRUE(safe.begun);
    EXPECT_FALSE(safe.failed);
    ASSERT_EQ(upgraded->GetAxes().size(), 18u);
    EXPECT_STREQ(upgraded->GetAxes()[15].GetName().c_str(), "Submit");
    EXPECT_STREQ(upgraded->GetAxes()[16].GetName().c_str(), "Submit");
    EXPECT_STREQ(upgraded->GetAxes()[17].GetName().c_str(), "Cancel");
}

TEST_F(InputManagerTest, ThePlayerLoopStepsRunTheFrame)
{
    ASSERT_TRUE(SetManagerPtrInContext(kInputManagerIndex, m_Input));
    PlayerLoopCallbacks& steps = GetPlayerLoopCallbacks();
    ASSERT_NE(steps.ProcessInputAxes, nullptr);
    ASSERT_NE(steps.ClearInputFrameState, nullptr);
    m_Input->SetKeyState(StringToKey("space"), true);
    m_Input->SetMouseDelta(10, 0, 0, 0);
    steps.ProcessInputAxes(); // the world does not play in this test: no axis moves
    EXPECT_EQ(m_Input->GetAxis(core::string("Mouse X")), 0.0f);

    // A text field that took the keyboard during the frame resets everything at its end.
    steps.SaveTextFieldInputFlag();
    m_Input->SetTextFieldInput(true);
    steps.ClearInputFrameState();
    EXPECT_TRUE(m_Input->GetKey(StringToKey("space")));
    steps.ResetInputOnTextFieldChange();
    EXPECT_FALSE(m_Input->GetKey(StringToKey("space")));

    CreateInputEventQueue();
    InputEvent key;
    key.type = kKeyDown;
    GetInputEventQueue()->Push(key);
    ASSERT_NE(steps.SwapInputEventQueue, nullptr);
    steps.SwapInputEventQueue();
    EXPECT_EQ(GetInputEventQueue()->GetCount(), 0u) << "no event reaches the next frame";
    DestroyInputEventQueue();
    EXPECT_EQ(steps.SwapInputEventQueue, nullptr);
    SetManagerPtrInContext(kInputManagerIndex, nullptr);
}
} // namespace
