// The serialization declare and implement macros: every visitor's virtual entry point runs the
// class's one field routine with that same visitor, after the base class's fields.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
template <class TransferFunction>
const char* VisitorName()
{
    if constexpr (std::is_same_v<TransferFunction, StreamWriteTransfer>)
        return "stream write";
    else if constexpr (std::is_same_v<TransferFunction, StreamReadTransfer>)
        return "stream read";
    else if constexpr (std::is_same_v<TransferFunction, SwappedStreamReadTransfer>)
        return "swapped read";
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return "remap";
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        return "type tree";
    else if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        return "safe read";
    else
        return "other";
}

// A component with one stored value that notes which visitor ran its field routine.
class VisitedComponent : public Component
{
public:
    typedef Component Super;
    explicit VisitedComponent(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    std::int32_t value = 0;
    std::vector<std::string> visitors;
};
} // namespace

template <class TransferFunction>
void VisitedComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "m_Value");
    visitors.push_back(VisitorName<TransferFunction>());
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(VisitedComponent)

namespace
{
// Notes every instance ID the remapper asks about, and keeps it.
class NotingMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        asked.push_back({oldID, metaFlags});
        return oldID;
    }
    std::vector<std::pair<InstanceID, TransferMetaFlags>> asked;
};

class ObjectTransferMacrosTest : public transformtest::TransformTest
{
protected:
    void RegisterTestClasses() override { Register<VisitedComponent>("VisitedComponent", 9501); }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        transformtest::TransformTest::TearDown();
    }
    VisitedComponent* Make(std::int32_t value)
    {
        VisitedComponent* component = Produce<VisitedComponent>();
        component->value = value;
        m_Made.push_back(component);
        return component;
    }
    std::vector<Object*> m_Made;
};

TEST_F(ObjectTransferMacrosTest, EveryEntryPointRunsTheFieldRoutineWithItsOwnVisitor)
{
    VisitedComponent* source = Make(0x01020304);
    // The owner link of the component (detached: none), then the value.
    const TestBytes bytes = WriteObjectStream(*source);
    EXPECT_EQ(bytes, StreamBytes().Link(0).I32(0x01020304).Bytes());

    VisitedComponent* copy = Make(0);
    EXPECT_EQ(ReadObjectStream(*copy, bytes).consumed, bytes.size());
    EXPECT_EQ(copy->value, 0x01020304);
    EXPECT_EQ(ReadObjectStream<SwappedStreamReadTransfer>(*copy, bytes, kTransferSwapEndianess).consumed,
              bytes.size());
    EXPECT_EQ(copy->value, 0x04030201);

    TypeTree tree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*source, tree));
    EXPECT_EQ(DescribeTypeTree(tree), "Base:VisitedComponent:0:16\n"
                                      "  m_GameObject:PPtr<GameObject>:65:12\n"
                                      "    m_FileID:int:65:4\n"
                                      "    m_PathID:SInt64:65:8\n"
                                      "  m_Value:int:0:4\n");
    const ObjectSafeReadResult safe = SafeReadObjectStream(*copy, tree, bytes);
    EXPECT_TRUE(safe.begun);
    EXPECT_FALSE(safe.failed);
    EXPECT_EQ(copy->value, 0x01020304);

    // The remap visits the component's owner link (none while detached) through the base class.
    NotingMapping mapping;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&mapping);
    copy->VirtualTransferRemap(remap);
    EXPECT_EQ(mapping.asked, (std::vector<std::pair<InstanceID, TransferMetaFlags>>{{0, 0x41}}));

    EXPECT_EQ(source->visitors, (std::vector<std::string>{"stream write", "type tree"}));
    EXPECT_EQ(copy->visitors,
              (std::vector<std::string>{"stream read", "swapped read", "safe read", "remap"}));
}
} // namespace
