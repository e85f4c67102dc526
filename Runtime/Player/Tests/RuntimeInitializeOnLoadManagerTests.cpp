// The run-time initialise-on-load manager's stored form, its reads in both byte orders and through
// the safe reader, data that lies about its counts, and the runs of its lists without a scripting
// runtime. The runs over the real runtime, around a first scene, are in the cross-subsystem tests.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/Tests/PlayerManagerTestFixture.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kManagerClassID = 300;

using Manager = RuntimeInitializeOnLoadManager;

class RuntimeInitializeOnLoadManagerTest : public PlayerManagerTestFixture
{
protected:
    bool AttachManagerFactories() override { return Manager::RegisterFactory(); }
    void DetachManagerFactories() override
    {
        AttachCoreClassFactory(kManagerClassID, nullptr, 0);
        AttachCoreClassHooks(kManagerClassID, nullptr, nullptr, nullptr);
    }

    Manager* Make() { return MakeManager<Manager>(); }

    // Two classes in two namespaces of one assembly, three methods, lists of each kind.
    static void Fill(Manager& m)
    {
        m.m_AssemblyNames.push_back(core::string("Assembly-CSharp.dll"));
        m.m_NamespaceNames.push_back(core::string(""));
        m.m_NamespaceNames.push_back(core::string("Game.Start"));
        Manager::ClassInfo boot;
        boot.m_AssemblyNameIndex = 0;
        boot.m_NamespaceIndex = 1;
        boot.m_ClassName = "Boot";
        boot.m_NumOfMethods = 2;
        boot.m_MethodIndex = 0;
        boot.m_IsMoxelClass = true;
        m.m_ClassInfos.push_back(boot);
        Manager::ClassInfo menu;
        menu.m_ClassName = "Menu";
        menu.m_NumOfMethods = 1;
        menu.m_MethodIndex = 2;
        m.m_ClassInfos.push_back(menu);
        for (const auto& [classIndex, name, order] :
             {std::tuple{0, "Early", -5}, std::tuple{0, "Late", 3}, std::tuple{1, "Open", 0}})
        {
            Manager::ClassMethodInfo method;
            method.m_ClassIndex = classIndex;
            method.m_MethodName = name;
            method.m_OrderNumber = order;
            m.m_ClassMethodInfos.push_back(method);
        }
        m.m_BeforeMoxelMethodExecutionOrders.push_back(0);
        m.m_AfterMoxelMethodExecutionOrders.push_back(1);
        m.m_BeforeMethodExecutionOrders.push_back(2);
        m.m_BeforeMethodExecutionOrders.push_back(2);
    }

    // Fill's values, field by field in the stored order.
    static TestBytes StoredForm(bool bigEndian)
    {
        StreamBytes b(bigEndian);
        b.I32(1).Str("Assembly-CSharp.dll").Align();
        b.I32(2).Str("").Str("Game.Start").Align();
        b.I32(2);
        b.I32(0).I32(1).Str("Boot").I32(2).I32(0).U8(1).Align();
        b.I32(0).I32(0).Str("Menu").I32(1).I32(2).U8(0).Align();
        b.Align();
        b.I32(3);
        b.I32(0).Str("Early").I32(-5);
        b.I32(0).Str("Late").I32(3);
        b.I32(1).Str("Open").I32(0);
        b.Align();
        b.I32(1).I32(0);
        b.I32(1).I32(1);
        b.I32(2).I32(2).I32(2);
        b.I32(0);
        return b.Bytes();
    }

    static std::vector<int> Ints(const dynamic_array<std::int32_t>& list)
    {
        return std::vector<int>(list.begin(), list.end());
    }

    static void ExpectFilled(const Manager& m)
    {
        ASSERT_EQ(m.m_NamespaceNames.size(), 2u);
        EXPECT_EQ(m.m_NamespaceNames[1], "Game.Start");
        ASSERT_EQ(m.m_ClassInfos.size(), 2u);
        EXPECT_EQ(m.m_ClassInfos[0].m_ClassName, "Boot");
        EXPECT_TRUE(m.m_ClassInfos[0].m_IsMoxelClass);
        EXPECT_EQ(m.m_ClassInfos[1].m_MethodIndex, 2);
        ASSERT_EQ(m.m_ClassMethodInfos.size(), 3u);
        EXPECT_EQ(m.m_ClassMethodInfos[1].m_MethodName, "Late");
        EXPECT_EQ(m.m_ClassMethodInfos[0].m_OrderNumber, -5);
        EXPECT_EQ(Ints(m.m_BeforeMethodExecutionOrders), (std::vector<int>{2, 2}));
        EXPECT_EQ(Ints(m.m_AfterMoxelMethodExecutionOrders), (std::vector<int>{1}));
    }
};

TEST_F(RuntimeInitializeOnLoadManagerTest, ConstructedManagerListsNothingAndWritesEmptyLists)
{
    Manager* m = Make();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTypeInfo()->classID, kManagerClassID);
    EXPECT_TRUE(m->IsDerivedFrom(GetCoreClassType(6))) << "a global game manager";
    EXPECT_EQ(WriteObjectStream(*m), StreamBytes().I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).Bytes());
}

TEST_F(RuntimeInitializeOnLoadManagerTest, StoredFormIsTheFieldsInStoredOrder)
{
    Manager* m = Make();
    ASSERT_NE(m, nullptr);
    Fill(*m);
    EXPECT_EQ(WriteObjectStream(*m), StoredForm(false));
}

TEST_F(RuntimeInitializeOnLoadManagerTest, BothByteOrdersReadTheSameValues)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        Manager* read = Make();
        ASSERT_NE(read, nullptr);
        const TestBytes bytes = StoredForm(bigEndian);
        const TestReadResult result =
            bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*read, bytes, kTransferSwapEndianess)
                      : ReadObjectStream(*read, bytes);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, bytes.size());
        ExpectFilled(*read);
        EXPECT_EQ(WriteObjectStream(*read), StoredForm(false));
    }
}

TEST_F(RuntimeInitializeOnLoadManagerTest, TypeTreeDescribesTheStreamAndASafeReadSkipsAListTheTreeLacks)
{
    Manager* original = Make();
    ASSERT_NE(original, nullptr);
    Fill(*original);
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*original, tree));
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 1);
    EXPECT_STREQ(root.FindChildByPath("m_ClassInfos").Type(), "vector");
    EXPECT_STREQ(root.FindChildByPath("m_ClassInfos.Array.data").Type(), "ClassInfo");
    EXPECT_STREQ(root.FindChildByPath("m_ClassMethodInfos.Array.data").Type(), "ClassMethodInfo");
    EXPECT_STREQ(root.FindChildByPath("m_ClassInfos.Array.data.m_IsMoxelClass").Type(), "bool");
    EXPECT_STREQ(root.FindChildByPath("m_AfterMethodExecutionOrders.Array.data").Type(), "int");
    const TestBytes bytes = WriteObjectStream(*original);

    Manager* read = Make();
    ASSERT_NE(read, nullptr);
    ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(WriteObjectStream(*read), bytes);

    // Data whose tree names the game's "before" list otherwise: that list keeps what it held, the
    // others load.
    const TypeTreeIterator before = root.FindChildByPath("m_BeforeMethodExecutionOrders");
    ASSERT_FALSE(before.IsNull());
    ASSERT_TRUE(tree.SetNameString(before, "m_RetiredOrders"));
    Manager* partial = Make();
    ASSERT_NE(partial, nullptr);
    partial->m_BeforeMethodExecutionOrders.push_back(7);
    result = SafeReadObjectStream(*partial, tree, bytes);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(Ints(partial->m_BeforeMethodExecutionOrders), (std::vector<int>{7}));
    EXPECT_EQ(Ints(partial->m_AfterMoxelMethodExecutionOrders), (std::vector<int>{1}));
    EXPECT_EQ(partial->m_ClassMethodInfos.size(), 3u);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, TruncatedOrLyingDataEndsWithoutAHugeAllocation)
{
    const TestBytes whole = StoredForm(false);
    struct Case
    {
        const char* what;
        TestBytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut in the classes", TestBytes(whole.begin(), whole.begin() + 60)});
    cases.push_back({"cut in the order lists", TestBytes(whole.begin(), whole.end() - 12)});
    TestBytes lying = whole;
    // The assembly count claims two billion names.
    lying[0] = 0xFF;
    lying[1] = 0xFF;
    lying[2] = 0xFF;
    lying[3] = 0x7F;
    cases.push_back({"assembly count past the data", lying});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Manager* read = Make();
        ASSERT_NE(read, nullptr);
        LogCapture capture;
        const TestReadResult result = ReadObjectStream(*read, c.bytes);
        EXPECT_TRUE(result.outOfBounds);
        EXPECT_LE(read->m_AssemblyNames.size(), 1u);
        EXPECT_LE(read->m_ClassMethodInfos.size(), 3u);
    }
}

TEST_F(RuntimeInitializeOnLoadManagerTest, WithoutARuntimeListedMethodsAreSkippedAndBadIndicesWarned)
{
    Manager* m = Make();
    ASSERT_NE(m, nullptr);
    Fill(*m);
    {
        // No scripting runtime: every class is missing, which is no error.
        LogCapture capture;
        m->ExecuteInitializeOnLoad(true);
        m->ExecuteInitializeOnLoad(false);
        EXPECT_TRUE(capture.Entries().empty());
    }
    // Indices from the data that name nothing: the method list, then a method's class, then a
    // class's namespace.
    m->m_ClassMethodInfos[2].m_ClassIndex = 9;
    m->m_ClassInfos[0].m_NamespaceIndex = -1;
    dynamic_array<std::int32_t> list(kMemTempAlloc);
    for (const std::int32_t index : {3, -1, 2, 0, 1})
        list.push_back(index);
    LogCapture capture;
    m->ExecuteMethods(list);
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : capture.Entries())
        messages.push_back(entry.message);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "RuntimeInitializeOnLoadManager: method index 3 is out of range",
                            "RuntimeInitializeOnLoadManager: method index -1 is out of range",
                            "RuntimeInitializeOnLoadManager: class index 9 of method Open is out of range",
                            "RuntimeInitializeOnLoadManager: the assembly or namespace of class Boot is out of range",
                            "RuntimeInitializeOnLoadManager: the assembly or namespace of class Boot is out of range",
                        }));
}

} // namespace
