#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
TypeInfo s_IntParameter;
TypeInfo s_FloatParameter;
TypeInfo s_ColliderParameter;

// This executable's registered messages, registered before main as a module's would be. Their names
// are the tests' own, so the engine's messages linked in beside them do not conflict.
MessageIdentifier s_OnTransformChanged;
MessageIdentifier s_ForceRecreate;
MessageIdentifier s_OnTriggerEnter;
MessageIdentifier s_OnPreCull;
MessageIdentifier s_OnLengthChanged;

struct RegisterTestMessages
{
    RegisterTestMessages()
    {
        s_IntParameter.name = "int";
        s_FloatParameter.name = "float";
        RegisterMessageIdentifier(&s_OnTransformChanged, "OnTestTransformChanged",
                                  MessageIdentifier::kTrackedInMessageMask, &s_IntParameter, nullptr);
        RegisterMessageIdentifier(&s_ForceRecreate, "TestForceRecreate", 0, nullptr, nullptr);
        RegisterMessageIdentifier(&s_OnTriggerEnter, "OnTestTriggerEnter", MessageIdentifier::kSendToScripts,
                                  &s_ColliderParameter, nullptr);
        RegisterMessageIdentifier(&s_OnPreCull, "OnTestPreCull", 5, nullptr, nullptr);
        RegisterMessageIdentifier(&s_OnLengthChanged, "OnTestLengthChanged", 0, &s_IntParameter,
                                  "LengthUnit");
    }
} s_RegisterTestMessages;

// Test-only classes; derived classes registered before their bases on purpose.
enum TestClassIndex
{
    kObject,
    kComponent,
    kBoxCollider,
    kCollider,
    kWheelCollider,
    kBehaviour,
    kMonoBehaviour,
    kDerivedScript,
    kRenderer,
    kMeshRenderer,
    kTestClassCount
};

struct TestClass
{
    const char* name;
    ClassID classID;
    int base;
};

const TestClass kTestClasses[kTestClassCount] = {
    {"Object", 0, -1},
    {"Component", 2, kObject},
    {"BoxCollider", 65, kCollider},
    {"Collider", 56, kComponent},
    {"WheelCollider", 146, kCollider},
    {"Behaviour", 8, kComponent},
    {"MonoBehaviour", 114, kBehaviour},
    {"DerivedScript", 1000, kMonoBehaviour},
    {"Renderer", 25, kComponent},
    {"MeshRenderer", 23, kRenderer},
};

// What the handlers were called with.
struct Call
{
    std::string handler;
    Object* receiver;
    std::int32_t messageID;
    std::uint64_t data;
};
std::vector<Call> s_Calls;
bool s_ScriptWants = true;

Object* FakeObject(int n)
{
    return reinterpret_cast<Object*>(static_cast<std::uintptr_t>(0x1000 * n));
}

void ColliderTransformChanged(Object* receiver, std::int32_t id, MessageData& data)
{
    s_Calls.push_back({"Collider", receiver, id, data.data});
}
void WheelTransformChanged(Object* receiver, std::int32_t id, MessageData& data)
{
    s_Calls.push_back({"Wheel", receiver, id, data.data});
}
void ColliderRecreate(Object* receiver, std::int32_t id, MessageData& data)
{
    s_Calls.push_back({"Recreate", receiver, id, data.data});
}
void RendererLengthChanged(Object* receiver, std::int32_t id, MessageData& data)
{
    s_Calls.push_back({"Renderer", receiver, id, data.data});
}
void ScriptHandler(Object* receiver, std::int32_t id, MessageData& data)
{
    s_Calls.push_back({"Script", receiver, id, data.data});
}
bool ScriptCanHandle(Object*, std::int32_t)
{
    return s_ScriptWants;
}

class MessageHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_ScriptWants = true;
        ASSERT_TRUE(CreateTypeRegistry());
        for (int i = 0; i < kTestClassCount; ++i)
        {
            TypeRegistrationRecord record;
            record.base = kTestClasses[i].base < 0 ? nullptr : &m_Types[kTestClasses[i].base];
            record.name = kTestClasses[i].name;
            record.classID = kTestClasses[i].classID;
            record.size = 16;
            record.storage = &m_Types[i];
            GetTypeRegistry()->RegisterClass(&record);
        }
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        m_Handler.Initialize(GetTypeRegistry(), &m_Types[kObject]);
    }

    void TearDown() override
    {
        m_Handler.Cleanup();
        DestroyTypeRegistry();
    }

    // The usual handlers of the test classes.
    void RegisterHandlers()
    {
        ASSERT_TRUE(m_Handler.RegisterMessageCallback(&m_Types[kCollider], s_OnTransformChanged,
                                                      &ColliderTransformChanged, &s_IntParameter));
        ASSERT_TRUE(m_Handler.RegisterMessageCallback(&m_Types[kCollider], s_ForceRecreate, &ColliderRecreate,
                                                      nullptr));
        ASSERT_TRUE(m_Handler.RegisterMessageCallback(&m_Types[kWheelCollider], s_OnTransformChanged,
                                                      &WheelTransformChanged, &s_IntParameter));
        ASSERT_TRUE(
            m_Handler.SetScriptMessageCallbacks(&m_Types[kMonoBehaviour], &ScriptHandler, &ScriptCanHandle));
    }

    bool Handles(TestClassIndex type, const MessageIdentifier& message) const
    {
        return m_Handler.HasMessageCallback(m_Types[type].typeIndex, message.messageID);
    }

    TypeInfo m_Types[kTestClassCount];
    MessageHandler m_Handler;
};

TEST_F(MessageHandlerTest, InitializeNumbersTheRegisteredMessages)
{
    const MessageIdentifierList* list = GetMessageIdentifierList();
    ASSERT_NE(list, nullptr);
    // The engine's own messages linked into this executable are numbered with the tests' ones:
    // every mask-tracked message comes before all others.
    int tracked = 0;
    for (size_t i = 0; i < list->size(); ++i)
        if (((*list)[i]->options & MessageIdentifier::kTrackedInMessageMask) != 0)
        {
            EXPECT_LT((*list)[i]->messageID, GetMaskedMessageCount()) << (*list)[i]->messageName;
            ++tracked;
        }
    EXPECT_GE(tracked, 1);
    EXPECT_EQ(GetMaskedMessageCount(), tracked);
    EXPECT_LT(s_OnTransformChanged.messageID, tracked);
    for (size_t i = 0; i < list->size(); ++i)
        EXPECT_EQ(GetMessageIdentifier(static_cast<std::int32_t>(i))->messageID,
                  static_cast<std::int32_t>(i));
    EXPECT_EQ(GetMessageIdentifier(-1), nullptr);
    EXPECT_EQ(GetMessageIdentifier(static_cast<std::int32_t>(list->size())), nullptr);
    EXPECT_EQ(GetMessageParameterType(s_OnTriggerEnter.messageID), &s_ColliderParameter);
    EXPECT_TRUE(MessageHasParameterType(s_OnLengthChanged.messageID, &s_IntParameter));
    EXPECT_FALSE(MessageHasParameterType(s_OnLengthChanged.messageID, &s_FloatParameter));
    EXPECT_STREQ(s_OnLengthChanged.scriptParameterName, "LengthUnit");
}

TEST_F(MessageHandlerTest, MatrixAnswersWhichClassHandlesWhichMessage)
{
    RegisterHandlers();
    m_Handler.ResolveCallbacks();
    EXPECT_EQ(m_Handler.GetTypeCount(), kTestClassCount);
    EXPECT_EQ(m_Handler.GetMessageCount(), static_cast<int>(GetMessageIdentifierList()->size()));

    struct Expectation
    {
        TestClassIndex type;
        const MessageIdentifier* message;
        bool handles;
    };
    const Expectation expectations[] = {
        {kCollider, &s_OnTransformChanged, true},
        {kBoxCollider, &s_OnTransformChanged, true}, // inherited from Collider
        {kBoxCollider, &s_ForceRecreate, true},
        {kWheelCollider, &s_OnTransformChanged, true},
        {kWheelCollider, &s_ForceRecreate, true},
        {kComponent, &s_OnTransformChanged, false}, // bases do not take from derived classes
        {kObject, &s_ForceRecreate, false},
        {kRenderer, &s_OnTransformChanged, false},
        {kBoxCollider, &s_OnTriggerEnter, false},
        // The script class handles every message scripts may receive, and nothing else.
        {kMonoBehaviour, &s_OnTriggerEnter, true},
        {kMonoBehaviour, &s_OnPreCull, true},
        {kMonoBehaviour, &s_OnTransformChanged, false},
        {kMonoBehaviour, &s_ForceRecreate, false},
        {kDerivedScript, &s_OnPreCull, true},
        {kBehaviour, &s_OnPreCull, false},
    };
    for (const Expectation& e : expectations)
        EXPECT_EQ(Handles(e.type, *e.message), e.handles)
            << kTestClasses[e.type].name << " " << e.message->messageName;
}

TEST_F(MessageHandlerTest, HandleMessageCallsTheOwnOrInheritedHandler)
{
    RegisterHandlers();
    m_Handler.ResolveCallbacks();

    MessageData data = {&s_IntParameter, 0x11, nullptr};
    m_Handler.HandleMessage(FakeObject(1), m_Types[kBoxCollider].typeIndex, s_OnTransformChanged.messageID,
                            data);
    m_Handler.HandleMessage(FakeObject(2), m_Types[kWheelCollider].typeIndex, s_OnTransformChanged.messageID,
                            data);
    m_Handler.HandleMessage(FakeObject(3), m_Types[kWheelCollider].typeIndex, s_ForceRecreate.messageID,
                            data);
    MessageData none = {nullptr, 0, nullptr};
    m_Handler.HandleMessage(FakeObject(4), m_Types[kDerivedScript].typeIndex, s_OnPreCull.messageID, none);

    ASSERT_EQ(s_Calls.size(), 4u);
    EXPECT_EQ(s_Calls[0].handler, "Collider");
    EXPECT_EQ(s_Calls[0].receiver, FakeObject(1));
    EXPECT_EQ(s_Calls[0].messageID, s_OnTransformChanged.messageID);
    EXPECT_EQ(s_Calls[0].data, 0x11u);
    EXPECT_EQ(s_Calls[1].handler, "Wheel"); // its own handler stays
    EXPECT_EQ(s_Calls[2].handler, "Recreate");
    EXPECT_EQ(s_Calls[3].handler, "Script");
    EXPECT_EQ(s_Calls[3].messageID, s_OnPreCull.messageID);
}

TEST_F(MessageHandlerTest, CanHandleMessageAsksTheReceiversScript)
{
    RegisterHandlers();
    m_Handler.ResolveCallbacks();
    const std::uint32_t script = m_Types[kMonoBehaviour].typeIndex;

    s_ScriptWants = false;
    EXPECT_TRUE(m_Handler.HasMessageCallback(script, s_OnTriggerEnter.messageID));
    EXPECT_FALSE(m_Handler.CanHandleMessage(FakeObject(1), script, s_OnTriggerEnter));
    s_ScriptWants = true;
    EXPECT_TRUE(m_Handler.CanHandleMessage(FakeObject(1), script, s_OnTriggerEnter));
    // Messages that scripts never receive are not asked about.
    EXPECT_FALSE(m_Handler.CanHandleMessage(FakeObject(1), script, s_ForceRecreate));
    EXPECT_TRUE(m_Handler.CanHandleMessage(FakeObject(1), m_Types[kBoxCollider].typeIndex, s_ForceRecreate));
    EXPECT_FALSE(m_Handler.CanHandleMessage(FakeObject(1), m_Types[kRenderer].typeIndex, s_ForceRecreate));

    const MessageHandlerEntry* entry = m_Handler.GetEntry(m_Types[kDerivedScript].typeIndex);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->HasCallback(s_OnPreCull));
    EXPECT_FALSE(entry->HasCallback(s_OnTransformChanged));
    EXPECT_EQ(
        m_Handler.GetEntry(m_Types[kBoxCollider].typeIndex)->GetParameterType(s_OnTransformChanged.messageID),
        &s_IntParameter);
}

TEST_F(MessageHandlerTest, MismatchingParameterTypeIsReportedPerClassAndNeverReachable)
{
    RegisterHandlers();
    ASSERT_TRUE(m_Handler.RegisterMessageCallback(&m_Types[kRenderer], s_OnLengthChanged,
                                                  &RendererLengthChanged, &s_FloatParameter));
    // Without a declared type the handler is taken as it is.
    ASSERT_TRUE(m_Handler.RegisterMessageCallback(&m_Types[kCollider], s_OnLengthChanged,
                                                  &RendererLengthChanged, nullptr));
    LogCapture log;
    m_Handler.ResolveCallbacks();

    std::vector<std::string> reported;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, kLogModeError);
        reported.push_back(entry.message);
    }
    auto text = [](std::uint32_t typeIndex)
    {
        return "The message: OnTestLengthChanged in the class with type index: " + std::to_string(typeIndex) +
               " uses a parameter type that is different from the message's parameter type: float != int.";
    };
    EXPECT_EQ(reported, (std::vector<std::string>{text(m_Types[kRenderer].typeIndex),
                                                  text(m_Types[kMeshRenderer].typeIndex)}));
    EXPECT_FALSE(Handles(kRenderer, s_OnLengthChanged));
    EXPECT_FALSE(Handles(kMeshRenderer, s_OnLengthChanged));
    EXPECT_TRUE(Handles(kBoxCollider, s_OnLengthChanged));
}

TEST_F(MessageHandlerTest, RefusedRegistrationsAndQueriesOutsideTheMatrix)
{
    // Before ResolveCallbacks the matrix has no storage and answers nothing.
    RegisterHandlers();
    EXPECT_FALSE(Handles(kCollider, s_OnTransformChanged));

    TypeInfo unnumbered;
    unnumbered.name = "Unnumbered";
    MessageIdentifier unnumberedMessage = {"OnNotNumbered", nullptr, -1, nullptr, 0};
    LogCapture log;
    EXPECT_FALSE(m_Handler.RegisterMessageCallback(&unnumbered, s_ForceRecreate, &ColliderRecreate, nullptr));
    EXPECT_FALSE(m_Handler.SetScriptMessageCallbacks(&unnumbered, &ScriptHandler, &ScriptCanHandle));
    EXPECT_FALSE(m_Handler.RegisterMessageCallback(&m_Types[kCollider], unnumberedMessage, &ColliderRecreate,
                                                   nullptr));
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message,
              "Message handlers of the class Unnumbered were refused: the class has no type index.");
    EXPECT_EQ(log.Entries()[2].message,
              "The handler of the message OnNotNumbered was refused: messages are not numbered yet.");

    m_Handler.ResolveCallbacks();
    EXPECT_TRUE(Handles(kCollider, s_OnTransformChanged));
    EXPECT_FALSE(m_Handler.HasMessageCallback(kTestClassCount, s_OnTransformChanged.messageID));
    EXPECT_FALSE(m_Handler.HasMessageCallback(m_Types[kCollider].typeIndex, m_Handler.GetMessageCount()));
    EXPECT_FALSE(m_Handler.HasMessageCallback(m_Types[kCollider].typeIndex, -1));

    m_Handler.Cleanup();
    EXPECT_EQ(m_Handler.GetTypeCount(), 0);
    EXPECT_EQ(m_Handler.GetEntry(0), nullptr);
    EXPECT_FALSE(Handles(kCollider, s_OnTransformChanged));
}
} // namespace
