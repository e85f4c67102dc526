// The serialized fields of script classes compiled by the C# compiler, read back from the command
// lists built for them with a table of marker functions, and the per-class cache of those lists.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"
#include "Runtime/Mono/Serialization/SerializedFieldRules.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Distinct marker functions: the tests compare which one a command got.
template <int N>
void Marker(const SerializationCommandArgs&, ScriptTransferState&, int, const SerializationCommand*)
{
    static volatile int calls = 0;
    calls = calls + N;
}

enum MarkerSlot
{
    kCallbackMarker = 3 * kFieldTransferRowCount,
    kArrayFieldMarker,
    kNestedMarker,
    kNestedArrayMarker,
    kReferenceMarker,
    kReferenceArrayMarker,
};

template <int... N>
SerializationCommandFunction* MarkerAt(int index, std::integer_sequence<int, N...>)
{
    static SerializationCommandFunction* const markers[] = {&Marker<N>...};
    return markers[index];
}
SerializationCommandFunction* MarkerFunction(int index)
{
    return MarkerAt(index, std::make_integer_sequence<int, kReferenceArrayMarker + 1>());
}
SerializationCommandFunction* ValueMarker(int row)
{
    return MarkerFunction(row * 3);
}
SerializationCommandFunction* ArrayMarker(int row)
{
    return MarkerFunction(row * 3 + 1);
}

FieldTransferHandlers MarkerHandlers()
{
    FieldTransferHandlers handlers;
    for (int row = 0; row < kFieldTransferRowCount; ++row)
    {
        handlers.rows[row].transferValue = ValueMarker(row);
        handlers.rows[row].transferArray = ArrayMarker(row);
        handlers.rows[row].transferFixedBuffer = MarkerFunction(row * 3 + 2);
    }
    handlers.invokeSerializationCallback = MarkerFunction(kCallbackMarker);
    handlers.transferArrayField = MarkerFunction(kArrayFieldMarker);
    handlers.transferNestedClass = MarkerFunction(kNestedMarker);
    handlers.transferNestedClassArray = MarkerFunction(kNestedArrayMarker);
    handlers.transferObjectReference = MarkerFunction(kReferenceMarker);
    handlers.transferObjectReferenceArray = MarkerFunction(kReferenceArrayMarker);
    return handlers;
}

// Kind 4 is used by no visitor of the engine.
constexpr TransferKindKey kMarkerKey = {4, 0};
constexpr TransferKindKey kMarkerReferencesKey = {4, 1};

// Every report, kept as mode and text.
struct LogRecorder
{
    LogRecorder() { GetGlobalCallbackLists().logMessage.Register(&LogRecorder::OnLog, this); }
    ~LogRecorder() { GetGlobalCallbackLists().logMessage.Unregister(&LogRecorder::OnLog, this); }
    static void OnLog(void* self, const LogMessageRecord& record, int, bool)
    {
        static_cast<LogRecorder*>(self)->entries.push_back({record.mode, record.message});
    }
    struct Entry
    {
        int mode;
        std::string message;
    };
    std::vector<Entry> entries;
};

// "name", "name{k}" for an owner of k commands, "before:Class" / "after:Class" for callbacks.
std::vector<std::string> Describe(const SerializationCommandList& list)
{
    std::vector<std::string> out;
    for (const SerializationCommand& command : list)
    {
        const SerializationCommandArgs& args = command.args;
        std::string text;
        if (args.isBeforeSerialize || args.isAfterDeserialize)
            text = std::string(args.isBeforeSerialize ? "before:" : "after:") +
                   mono_class_get_name(mono_method_get_class(args.callbackMethod.method));
        else
            text = args.name;
        if (args.childCount != 0)
            text += "{" + std::to_string(args.childCount) + "}";
        out.push_back(text);
    }
    return out;
}

class SerializedFieldRulesTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        InitializeScriptSerialization();
        m_Table.Init(MarkerHandlers());
    }
    void TearDown() override
    {
        ResetScriptSerializationTables();
        ScriptObjectTest::TearDown();
    }

    SerializationCommandList Build(const char* className, TransferKindKey key = kMarkerKey,
                                   bool* depthLimitReported = nullptr)
    {
        MonoClass* klass = TestClass(className);
        EXPECT_NE(klass, nullptr) << className;
        SerializationCommandList list;
        bool flag = false;
        BuildSerializationCommandList(m_Table, key, klass, list,
                                      depthLimitReported != nullptr ? depthLimitReported : &flag);
        return list;
    }

    const SerializationCommand& Named(const SerializationCommandList& list, const char* name)
    {
        for (const SerializationCommand& command : list)
        {
            if (command.args.name != nullptr && std::strcmp(command.args.name, name) == 0)
                return command;
        }
        ADD_FAILURE() << "no command " << name;
        return list[0];
    }

    FieldTransferTable m_Table;
};

TEST_F(SerializedFieldRulesTest, FieldsAreChosenByTheRulesBaseFieldsFirst)
{
    LogRecorder log;
    const SerializationCommandList list = Build("FieldRulesBehaviour");
    const std::vector<std::string> expected = {"baseValue", "publicInt", "serializedPrivate",
                                               "flag",      "octet",     "letter",
                                               "word",      "shortEnum", "byteEnum",
                                               "ints",      "strings",   "leaf{1}",
                                               "leafValue", "leaves{1}", "leafValue",
                                               "pairs{2}",  "x",         "label",
                                               "pair{2}",   "x",         "label",
                                               "position",  "other",     "others"};
    EXPECT_EQ(Describe(list), expected);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].mode, kLogModeError);
    EXPECT_EQ(log.entries[0].message,
              "Unsupported enum type 'MoxelEngine.Tests.SerialLongEnum' used for field 'longEnum' in class "
              "'FieldRulesBehaviour'");

    const struct
    {
        const char* name;
        SerializationCommandFunction* function;
        std::uint32_t metaFlags;
    } values[] = {
        {"publicInt", ValueMarker(kRowInt32), 0},
        {"flag", ValueMarker(kRowBoolean), kBooleanMetaFlag},
        // A byte moves like a boolean and an unsigned short like a char: only the flags differ.
        {"octet", ValueMarker(kRowBoolean), 0},
        {"letter", ValueMarker(kRowChar), kCharMetaFlag},
        {"word", ValueMarker(kRowChar), 0},
        // Enums move as their underlying type.
        {"shortEnum", ValueMarker(kRowInt16), 0},
        {"byteEnum", ValueMarker(kRowBoolean), 0},
        {"position", ValueMarker(kRowVector3), 0},
        {"other", MarkerFunction(kReferenceMarker), 0},
        {"leaf", MarkerFunction(kNestedMarker), 0},
        {"pair", MarkerFunction(kNestedMarker), 0},
    };
    for (const auto& value : values)
    {
        SCOPED_TRACE(value.name);
        const SerializationCommand& command = Named(list, value.name);
        EXPECT_EQ(command.function, value.function);
        EXPECT_EQ(command.args.metaFlags, value.metaFlags);
        EXPECT_EQ(command.args.offset, static_cast<int>(mono_field_get_offset(mono_class_get_field_from_name(
                                           mono_field_get_parent(command.args.field), value.name))));
    }
    EXPECT_EQ(Named(list, "pair").args.isValueType, 1);
    EXPECT_EQ(Named(list, "leaf").args.isValueType, 0);

    const struct
    {
        const char* name;
        SerializationCommandFunction* elementHandler;
        const char* elementClass;
        bool list;
    } arrays[] = {
        {"ints", ArrayMarker(kRowInt32), "Int32", false},
        {"strings", ArrayMarker(kRowString), "String", true},
        {"leaves", MarkerFunction(kNestedArrayMarker), "SerialLeaf", false},
        {"pairs", MarkerFunction(kNestedArrayMarker), "SerialPair", true},
        {"others", MarkerFunction(kReferenceArrayMarker), "FieldRulesBehaviour", false},
    };
    for (const auto& array : arrays)
    {
        SCOPED_TRACE(array.name);
        const SerializationCommand& command = Named(list, array.name);
        EXPECT_EQ(command.function, MarkerFunction(kArrayFieldMarker));
        EXPECT_EQ(command.args.elementHandler, array.elementHandler);
        EXPECT_STREQ(mono_class_get_name(command.args.elementClass), array.elementClass);
        EXPECT_EQ(command.args.listItemsField != nullptr, array.list);
    }
    EXPECT_STREQ(Named(list, "leaves").args.elementTypeName, "SerialLeaf");
}

TEST_F(SerializedFieldRulesTest, ClassLevelRules)
{
    const struct
    {
        const char* className;
        std::vector<std::string> commands;
    } cases[] = {
        {"PrivateVariablesBehaviour", {"hidden"}},
        // A serializable class cannot hold itself; an engine object may reference its own class.
        {"SelfNestingBehaviour", {"head{1}", "value"}},
        {"SelfReferencingScriptable", {"self"}},
        // Nothing of the dictionary's own fields.
        {"DictionaryDerived", {"own"}},
        {"EmptyBehaviour", {}},
        {"EmptyCallbackBehaviour", {"before:EmptyCallbackBehaviour", "after:EmptyCallbackBehaviour"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(Describe(Build(c.className)), c.commands);
    }
}

TEST_F(SerializedFieldRulesTest, CallbacksSurroundTheFieldsAndNestedClassesHaveTheirOwn)
{
    const SerializationCommandList list = Build("CallbackBehaviour");
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"before:CallbackBehaviour", "baseValue", "leaf{3}",
                                                        "before:CallbackLeaf", "inner", "after:CallbackLeaf",
                                                        "value", "after:CallbackBehaviour"}));
    for (const SerializationCommand& command : list)
    {
        if (command.args.isBeforeSerialize || command.args.isAfterDeserialize)
        {
            EXPECT_EQ(command.function, MarkerFunction(kCallbackMarker));
            EXPECT_STREQ(mono_method_get_name(command.args.callbackMethod.method),
                         command.args.isBeforeSerialize ? "OnBeforeSerialize" : "OnAfterDeserialize");
        }
    }
    // Only what can meet an engine-object reference is kept, callbacks included.
    EXPECT_EQ(Describe(Build("CallbackBehaviour", kMarkerReferencesKey)),
              (std::vector<std::string>{"before:CallbackBehaviour", "leaf{2}", "before:CallbackLeaf",
                                        "after:CallbackLeaf", "after:CallbackBehaviour"}));
    EXPECT_EQ(Describe(Build("FieldRulesBehaviour", kMarkerReferencesKey)),
              (std::vector<std::string>{"other", "others"}));
}

TEST_F(SerializedFieldRulesTest, PastTheDepthLimitClassArrayAndListFieldsAreRefusedWithOneWarning)
{
    LogRecorder log;
    bool reported = false;
    const std::vector<std::string> commands = Describe(Build("DepthBehaviour", kMarkerKey, &reported));
    EXPECT_TRUE(reported);
    // Depth 8 keeps its number, string and struct; every level above holds a number and a next.
    ASSERT_EQ(commands.size(), 1u + 7u * 2u + 3u);
    EXPECT_EQ(commands.front(), "next{" + std::to_string(commands.size() - 1) + "}");
    for (int level = 1; level <= 7; ++level)
        EXPECT_EQ(commands[2 * level - 1], "number") << level;
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{"number", "text", "point"}));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].mode, kLogModeWarning);
    std::string hierarchy = "8: MoxelEngine.Tests::Depth8.next\n";
    for (int level = 7; level >= 1; --level)
        hierarchy += std::to_string(level) + ": MoxelEngine.Tests::Depth" + std::to_string(level) + ".next\n";
    hierarchy += "0: MoxelEngine.Tests::DepthBehaviour.next\n";
    EXPECT_EQ(
        log.entries[0].message,
        "Serialization depth limit 7 exceeded at 'MoxelEngine.Tests::Depth8.next'. There may be an object "
        "composition cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n" +
            hierarchy);

    // A build that starts with the warning given stays quiet.
    Build("DepthBehaviour", kMarkerKey, &reported);
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(SerializedFieldRulesTest, ACompositionThatFansOutStopsAtTheCommandBudgetWithOneError)
{
    LogRecorder log;
    const SerializationCommandList list = Build("FanBehaviour");
    EXPECT_EQ(list.size(), static_cast<size_t>(kMaxSerializationCommandsPerList));
    // Every owner's children lie inside the list.
    for (size_t i = 0; i < list.size(); ++i)
        ASSERT_LE(i + 1 + static_cast<size_t>(list[i].args.childCount), list.size()) << i;
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].mode, kLogModeError);
    EXPECT_NE(log.entries[0].message.find("'FanBehaviour' need more than 65536 commands"), std::string::npos)
        << log.entries[0].message;
}

FieldTransferTable* NewMarkerTable()
{
    FieldTransferTable* table = MOXEL_NEW(FieldTransferTable, kMemSerialization);
    table->Init(MarkerHandlers());
    return table;
}

void AddMarkerKindList(ScriptingClassPtr klass, ScriptSerializationCache* cache, bool* depthLimitReported)
{
    AddCommandListToCache(kMarkerKey, klass, cache, depthLimitReported);
}

TEST_F(SerializedFieldRulesTest, ANewCacheHoldsTheListsOfTheKindsWithTables)
{
    for (int kind : {int(kStreamReadVisitorKind), int(kStreamWriteVisitorKind), int(kTypeTreeVisitorKind),
                     int(kRemapVisitorKind), int(kSafeReadVisitorKind), 4})
        RegisterFieldTransferTable(static_cast<std::uint8_t>(kind), NewMarkerTable());
    RegisterSerializationCacheBuilder(&AddMarkerKindList);
    RegisterSerializationCacheBuilder(&AddMarkerKindList);
    MonoScriptCache scriptCache(TestClass("CallbackBehaviour"), 0);
    bool reported = false;
    const SerializationCommandList* read = FindSerializationCommandList(&scriptCache, {1, 0}, &reported);
    UnregisterSerializationCacheBuilder(&AddMarkerKindList);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->size(), 8u);
    ScriptSerializationCache* cache = scriptCache.serializationLayout.load();
    ASSERT_NE(cache, nullptr);
    // The builder added once, after the engine's five.
    const std::vector<std::pair<int, int>> keys = {{1, 0}, {3, 0}, {6, 0}, {7, 1}, {5, 0}, {4, 0}};
    ASSERT_EQ(cache->count, static_cast<int>(keys.size()));
    for (int i = 0; i < cache->count; ++i)
    {
        EXPECT_EQ(cache->slots[i].key.visitorKind, keys[i].first);
        EXPECT_EQ(cache->slots[i].key.referencesOnly, keys[i].second);
    }
    EXPECT_EQ(cache->slots[3].list.size(), 5u) << "references-only";
    // The swapped reader's list is never cached, nor a key built by no one.
    EXPECT_EQ(FindSerializationCommandList(&scriptCache, {2, 0}, &reported), nullptr);
    EXPECT_EQ(FindSerializationCommandList(&scriptCache, {7, 0}, &reported), nullptr);
    EXPECT_EQ(FindSerializationCommandList(&scriptCache, {3, 0}, &reported), &cache->slots[1].list);
    EXPECT_EQ(FindSerializationCommandList(nullptr, {1, 0}, &reported), nullptr);

    // A full cache refuses another list with an error.
    LogRecorder log;
    cache->count = kScriptSerializationCacheSlots;
    ScriptSerializationCache* full = cache;
    EXPECT_FALSE(AddCommandListToCache(kMarkerKey, scriptCache.klass, full, &reported));
    cache->count = static_cast<int>(keys.size());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].mode, kLogModeError);
}

struct CacheRace
{
    MonoScriptCache* scriptCache;
    std::atomic<int> ready{0};
    const SerializationCommandList* found[2] = {nullptr, nullptr};
};

void* FindOnSide(CacheRace& race, int side)
{
    ScriptingThreadAttachScope attach(GetScriptingTestRuntime().domain);
    race.ready.fetch_add(1);
    while (race.ready.load() < 2)
    {
    }
    bool reported = false;
    race.found[side] = FindSerializationCommandList(race.scriptCache, {3, 0}, &reported);
    return nullptr;
}
void* FindOnSideZero(void* race)
{
    return FindOnSide(*static_cast<CacheRace*>(race), 0);
}
void* FindOnSideOne(void* race)
{
    return FindOnSide(*static_cast<CacheRace*>(race), 1);
}

TEST_F(SerializedFieldRulesTest, TwoThreadsBuildingOneClassCacheAtOnceShareThePublishedOne)
{
    RegisterFieldTransferTable(kStreamWriteVisitorKind, NewMarkerTable());
    for (int round = 0; round < 20; ++round)
    {
        MonoScriptCache scriptCache(TestClass("FieldRulesBehaviour"), 0);
        CacheRace race;
        race.scriptCache = &scriptCache;
        Thread first;
        Thread second;
        ASSERT_TRUE(first.Run(&FindOnSideZero, &race));
        ASSERT_TRUE(second.Run(&FindOnSideOne, &race));
        first.WaitForExit(false);
        second.WaitForExit(false);
        ScriptSerializationCache* published = scriptCache.serializationLayout.load();
        ASSERT_NE(published, nullptr);
        const SerializationCommandList* written = nullptr;
        for (int i = 0; i < published->count; ++i)
        {
            if (published->slots[i].key == TransferKindKey{kStreamWriteVisitorKind, 0})
                written = &published->slots[i].list;
        }
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(race.found[0], written);
        EXPECT_EQ(race.found[1], written);
    }
}
} // namespace

namespace
{
void RebuildTablesFromACallback(const SerializationCommandArgs&, ScriptTransferState&, int,
                                const SerializationCommand*)
{
    ResetScriptSerializationTables();
}

TEST_F(SerializedFieldRulesTest, RebuildingTheTablesWhileATransferRunsIsReported)
{
    FieldTransferHandlers handlers = MarkerHandlers();
    handlers.invokeSerializationCallback = &RebuildTablesFromACallback;
    FieldTransferTable* table = MOXEL_NEW(FieldTransferTable, kMemSerialization);
    table->Init(handlers);
    RegisterFieldTransferTable(kMarkerKey.visitorKind, table);
    MonoObject* instance = NewScriptingObject(TestClass("EmptyCallbackBehaviour"));
    LogRecorder log;
    RunScriptFieldTransfer(nullptr, kMarkerKey, instance, TestClass("EmptyCallbackBehaviour"), nullptr);
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries[0].mode, kLogModeAssert);
    EXPECT_EQ(log.entries[0].message,
              "The script serialization tables are rebuilt while script fields are being transferred.");
    EXPECT_EQ(GetRunningScriptFieldTransferCount(), 0);
}
} // namespace

namespace
{
int s_NestedTransfers = 0;

// A callback that transfers its own object again, as one calling a serializer on itself would.
void TransferAgainFromACallback(const SerializationCommandArgs& args, ScriptTransferState& state, int,
                                const SerializationCommand*)
{
    if (!args.isBeforeSerialize)
        return;
    ++s_NestedTransfers;
    RunScriptFieldTransfer(nullptr, kMarkerKey, state.target.object, state.target.objectClass, nullptr);
}

TEST_F(SerializedFieldRulesTest, TransfersNestedThroughCallbacksStopAtAFixedDepth)
{
    FieldTransferHandlers handlers = MarkerHandlers();
    handlers.invokeSerializationCallback = &TransferAgainFromACallback;
    FieldTransferTable* table = MOXEL_NEW(FieldTransferTable, kMemSerialization);
    table->Init(handlers);
    RegisterFieldTransferTable(kMarkerKey.visitorKind, table);
    MonoClass* klass = TestClass("EmptyCallbackBehaviour");
    MonoObject* instance = NewScriptingObject(klass);
    LogRecorder log;
    s_NestedTransfers = 0;
    RunScriptFieldTransfer(nullptr, kMarkerKey, instance, klass, nullptr);
    EXPECT_EQ(s_NestedTransfers, kMaxNestedScriptTransfers);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].mode, kLogModeError);
    EXPECT_NE(log.entries[0].message.find("transfers of script objects already run inside each other's"),
              std::string::npos);
    EXPECT_EQ(GetRunningScriptFieldTransferCount(), 0);
}
} // namespace
