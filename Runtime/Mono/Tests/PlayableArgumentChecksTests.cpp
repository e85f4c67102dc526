#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/Utilities/PlayableArgumentChecks.h"

namespace
{
enum CheckKind : std::int32_t
{
    kCheckGraph,
    kCheckOutput,
    kCheckArgument,
    kCheckInGraph,
    kCheckCanChangeInputs,
    kCheckCanSetWeights,
    kCheckCanDestroy,
};

template <class Target>
PlayableHandleOf<Target> HandleFrom(void* record, std::uint32_t version)
{
    return PlayableHandleOf<Target>{static_cast<PlayableHandleRecord<Target>*>(record), version};
}

// The probe's internal call: the checks raise straight into the calling script.
std::uint8_t ProbeCheck(std::int32_t kind, void* graphRecord, std::uint32_t graphVersion, void* record,
                        std::uint32_t version, std::uint8_t acceptNull)
{
    const HPlayableGraph graph = HandleFrom<PlayableGraph>(graphRecord, graphVersion);
    const HPlayable playable = HandleFrom<PlayableNode>(record, version);
    switch (kind)
    {
    case kCheckGraph:
        return ValidatePlayableGraph(graph);
    case kCheckOutput:
        return ValidatePlayableOutput(HandleFrom<PlayableOutput>(record, version));
    case kCheckArgument:
        return ValidatePlayableArgument(playable, acceptNull != 0);
    case kCheckInGraph:
        return PlayableIsInGraph(graph, playable);
    // The bindings pass the playable through the argument check before asking its flags.
    case kCheckCanChangeInputs:
        return ValidatePlayableArgument(playable, false) && PlayableCanChangeInputs(playable);
    case kCheckCanSetWeights:
        return ValidatePlayableArgument(playable, false) && PlayableCanSetWeights(playable);
    case kCheckCanDestroy:
        return ValidatePlayableArgument(playable, false) && PlayableCanDestroy(playable);
    default:
        return 0;
    }
}

MonoClass* ProbeClass()
{
    static MonoClass* s_Class = []() -> MonoClass*
    {
        const ScriptingTestRuntime& runtime = GetScriptingTestRuntime();
        if (!runtime.started)
            return nullptr;
        RegisterScriptingInternalCall(
            SCRIPTING_INTERNAL_CALL("MoxelEngine.Tests.PlayableCheckProbe::Check", ProbeCheck));
        MonoAssembly* tests =
            mono_domain_assembly_open(runtime.domain, MOXEL_TEST_MANAGED_DIR "/ScriptingTests.dll");
        return tests != nullptr ? mono_class_from_name(mono_assembly_get_image(tests), "MoxelEngine.Tests",
                                                       "PlayableCheckProbe")
                                : nullptr;
    }();
    return s_Class;
}

// What the script saw: "true", "false", or "Exception.Type|Message[|ParamName]".
template <class GraphTarget, class Target>
std::string Call(CheckKind kind, const PlayableHandleOf<GraphTarget>& graph,
                 const PlayableHandleOf<Target>& handle, bool acceptNull = false)
{
    MonoMethod* method = mono_class_get_method_from_name(ProbeClass(), "Call", 6);
    if (method == nullptr)
        return "no probe";
    std::int32_t kindValue = kind;
    long long graphRecord = reinterpret_cast<long long>(graph.record);
    std::uint32_t graphVersion = graph.version;
    long long record = reinterpret_cast<long long>(handle.record);
    std::uint32_t version = handle.version;
    std::uint8_t acceptNullValue = acceptNull ? 1 : 0;
    void* arguments[] = {&kindValue, &graphRecord, &graphVersion, &record, &version, &acceptNullValue};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
        return "uncaught exception";
    return RuntimeUtf8(reinterpret_cast<MonoString*>(result));
}

std::string CallOne(CheckKind kind, const HPlayable& playable, bool acceptNull = false)
{
    return Call(kind, HPlayableGraph{}, playable, acceptNull);
}

const char kGraphDeleted[] =
    "System.InvalidOperationException|This PlayableGraph is invalid. It may have been deleted.";
const char kPlayableDeleted[] = "System.InvalidOperationException|The playable passed as an argument is "
                                "invalid. It may have been deleted.";

class PlayableArgumentChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptingTestRuntime().started);
        ASSERT_NE(ProbeClass(), nullptr);
        m_GraphRecord.Attach(&m_Graph);
        m_OtherGraphRecord.Attach(&m_OtherGraph);
        m_Node.graph = &m_Graph;
        m_NodeRecord.Attach(&m_Node);
        m_Output.graph = &m_Graph;
        m_OutputRecord.Attach(&m_Output);
    }

    PlayableGraph m_Graph, m_OtherGraph;
    PlayableGraphRecord m_GraphRecord, m_OtherGraphRecord;
    PlayableNode m_Node;
    PlayableNodeRecord m_NodeRecord;
    PlayableOutput m_Output;
    PlayableOutputRecord m_OutputRecord;
};

TEST_F(PlayableArgumentChecks, GraphChecksRunInOrder)
{
    const HPlayable none{};
    const HPlayableGraph live = MakePlayableHandle(m_GraphRecord);
    EXPECT_EQ(Call(kCheckGraph, live, none), "true");
    // Version 0 wins over the null record of a default handle.
    EXPECT_EQ(
        Call(kCheckGraph, HPlayableGraph{}, none),
        "System.InvalidOperationException|This PlayableGraph is invalid. To create a valid PlayableGraph, "
        "please use the CreateGraph method.");
    EXPECT_EQ(Call(kCheckGraph, HPlayableGraph{nullptr, 3}, none),
              "System.NullReferenceException|This PlayableGraph is null. Call IsValid() on PlayableGraphs to "
              "verify "
              "that they are valid before calling methods on them.");
    m_GraphRecord.Invalidate();
    EXPECT_EQ(Call(kCheckGraph, live, none), kGraphDeleted);
}

TEST_F(PlayableArgumentChecks, OutputChecksRunInOrder)
{
    const HPlayableOutput live = MakePlayableHandle(m_OutputRecord);
    EXPECT_EQ(Call(kCheckOutput, HPlayableGraph{}, live), "true");
    EXPECT_EQ(
        Call(kCheckOutput, HPlayableGraph{}, HPlayableOutput{}),
        "System.InvalidOperationException|This PlayableOutput is invalid. To create a valid PlayableOutput, "
        "please use the PlayableGraph.CreateOutput method.");
    EXPECT_EQ(Call(kCheckOutput, HPlayableGraph{}, HPlayableOutput{nullptr, 2}),
              "System.NullReferenceException|This PlayableOutput is null. Call IsValid() on PlayableOutputs "
              "to verify "
              "that they are valid before calling methods on them.");
    m_OutputRecord.Invalidate();
    EXPECT_EQ(Call(kCheckOutput, HPlayableGraph{}, live),
              "System.InvalidOperationException|This PlayableOutput is invalid. It may have been deleted.");
}

TEST_F(PlayableArgumentChecks, ArgumentChecksRunInOrder)
{
    const HPlayable live = MakePlayableHandle(m_NodeRecord);
    const std::string neverCreated =
        "System.ArgumentException|The playable passed as an argument is invalid. To create "
        "a valid playable, please use the appropriate Create method|";
    const struct
    {
        const char* label;
        HPlayable playable;
        bool acceptNull;
        std::string seen;
    } cases[] = {
        {"valid", live, false, "true"},
        {"never created", HPlayable{}, false, neverCreated},
        {"never created, null accepted", HPlayable{}, true, neverCreated},
        {"null accepted", HPlayable{nullptr, 5}, true, "true"},
        {"stale", HPlayable{&m_NodeRecord, live.version + 1}, false, kPlayableDeleted},
        {"stale, null accepted", HPlayable{&m_NodeRecord, live.version + 1}, true, kPlayableDeleted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallOne(kCheckArgument, c.playable, c.acceptNull), c.seen) << c.label;

    // A null playable that is not accepted names the problem as the parameter.
    const std::string seen = CallOne(kCheckArgument, HPlayable{nullptr, 5}, false);
    EXPECT_EQ(seen.rfind("System.ArgumentNullException|", 0), 0u) << seen;
    EXPECT_EQ(seen.substr(seen.rfind('|') + 1),
              "The playable passed as an argument is null. Call IsValid() on "
              "playables to verify that they are valid before you use them.");
}

TEST_F(PlayableArgumentChecks, MembershipAnswersWithoutRaisingForAnotherGraph)
{
    const HPlayable playable = MakePlayableHandle(m_NodeRecord);
    EXPECT_EQ(Call(kCheckInGraph, MakePlayableHandle(m_GraphRecord), playable), "true");
    EXPECT_EQ(Call(kCheckInGraph, MakePlayableHandle(m_OtherGraphRecord), playable), "false");
    // Graph first, then playable; a never-created handle counts as not valid here.
    EXPECT_EQ(Call(kCheckInGraph, HPlayableGraph{}, HPlayable{}), kGraphDeleted);
    EXPECT_EQ(Call(kCheckInGraph, MakePlayableHandle(m_GraphRecord), HPlayable{}), kPlayableDeleted);
    const HPlayableGraph graph = MakePlayableHandle(m_GraphRecord);
    m_NodeRecord.Invalidate();
    EXPECT_EQ(Call(kCheckInGraph, graph, playable), kPlayableDeleted);
}

TEST_F(PlayableArgumentChecks, NodeFlagsGateEachChange)
{
    const HPlayable playable = MakePlayableHandle(m_NodeRecord);
    const struct
    {
        std::uint8_t flags;
        const char* inputs;
        const char* weights;
        const char* destroy;
    } cases[] = {
        {0, "true", "true", "true"},
        {kPlayableInputsLocked, "false", "true", "true"},
        {kPlayableWeightsLocked, "true", "false", "true"},
        {kPlayableNotDestroyable, "true", "true", "false"},
        {kPlayableInputsLocked | kPlayableWeightsLocked | kPlayableNotDestroyable, "false", "false", "false"},
    };
    for (const auto& c : cases)
    {
        m_Node.flags = c.flags;
        EXPECT_EQ(CallOne(kCheckCanChangeInputs, playable), c.inputs) << int(c.flags);
        EXPECT_EQ(CallOne(kCheckCanSetWeights, playable), c.weights) << int(c.flags);
        EXPECT_EQ(CallOne(kCheckCanDestroy, playable), c.destroy) << int(c.flags);
    }
    m_NodeRecord.Invalidate();
    EXPECT_EQ(CallOne(kCheckCanDestroy, playable), kPlayableDeleted);
}

TEST(PlayableHandles, RecordsNeverHandOutVersionZero)
{
    PlayableNode node;
    PlayableNodeRecord record;
    record.version = 0xffffffffu;
    record.Attach(&node);
    const HPlayable handle = MakePlayableHandle(record);
    EXPECT_EQ(handle.version, 1u);
    EXPECT_TRUE(handle.IsValid());
    record.Invalidate();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(HPlayable{}.IsValid());
}
} // namespace
