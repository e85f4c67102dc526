// The colliders' stored forms through the real visitors: stream write and read in both byte
// orders, the type tree, the safe reader over older layouts and the reference remapper.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace physicstest;

namespace
{
class ColliderTransferTest : public PhysicsTest
{
};

StreamBytes& F32(StreamBytes& bytes, float value)
{
    std::uint32_t raw;
    std::memcpy(&raw, &value, sizeof(raw));
    return bytes.U32(raw);
}

// The capsule's stored form with material -7, trigger, disabled, radius 0.25, height 3,
// direction 2 and centre (1, 2, 3).
StreamBytes CapsuleBytes(InstanceID owner, bool bigEndian)
{
    StreamBytes bytes(bigEndian);
    bytes.Link(owner).Link(-7).U8(1).U8(0).Align();
    F32(bytes, 0.25f);
    F32(bytes, 3.0f);
    bytes.I32(2);
    for (float f : {1.0f, 2.0f, 3.0f})
        F32(bytes, f);
    return bytes;
}

class CountingMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        visits.push_back(oldID);
        return oldID == 0 || oldID == kept ? oldID : oldID - 1000;
    }
    InstanceID kept = 0;
    std::vector<InstanceID> visits;
};
} // namespace

TEST_F(ColliderTransferTest, CapsuleStreamHoldsTheBaseFieldsThenItsFourFieldsInBothByteOrders)
{
    CapsuleCollider* capsule = MakeWith<CapsuleCollider>("CapsuleCollider");
    ASSERT_NE(capsule, nullptr);
    PhysicMaterialReference material;
    material.m_Reference.SetInstanceID(-7);
    capsule->SetMaterial(material);
    capsule->SetIsTrigger(true);
    capsule->SetEnabled(false);
    capsule->SetRadius(0.25f);
    capsule->SetHeight(3.0f);
    capsule->SetDirection(2);
    capsule->SetCenter(Vector3f(1, 2, 3));
    const InstanceID owner = capsule->GetGameObject().GetInstanceID();
    EXPECT_EQ(WriteObjectStream(*capsule), CapsuleBytes(owner, false).Bytes());

    for (bool bigEndian : {false, true})
    {
        CapsuleCollider* reader = MakeWith<CapsuleCollider>("CapsuleCollider", "Reader");
        ASSERT_NE(reader, nullptr);
        const TestBytes bytes = CapsuleBytes(reader->GetGameObject().GetInstanceID(), bigEndian).Bytes();
        const TestReadResult read = bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*reader, bytes)
                                              : ReadObjectStream(*reader, bytes);
        EXPECT_FALSE(read.outOfBounds);
        EXPECT_EQ(read.consumed, bytes.size());
        EXPECT_EQ(reader->GetMaterial().GetInstanceID(), -7);
        EXPECT_TRUE(reader->GetIsTrigger());
        EXPECT_FALSE(reader->GetEnabled());
        EXPECT_EQ(reader->GetRadius(), 0.25f);
        EXPECT_EQ(reader->GetHeight(), 3.0f);
        EXPECT_EQ(reader->GetDirection(), 2);
        EXPECT_EQ(reader->GetCenter(), Vector3f(1, 2, 3));
        reader->AwakeFromLoad(0);
        EXPECT_EQ(reader->GetShape(), nullptr) << "loaded disabled: no shape";
    }
}

TEST_F(ColliderTransferTest, TypeTreesNameTheFieldsWithTheirTypesFlagsAndVersions)
{
    SphereCollider* sphere = MakeWith<SphereCollider>("SphereCollider");
    BoxCollider* box = MakeWith<BoxCollider>("BoxCollider");
    CapsuleCollider* capsule = MakeWith<CapsuleCollider>("CapsuleCollider");
    ASSERT_TRUE(sphere != nullptr && box != nullptr && capsule != nullptr);
    // Fixed-size fields only, so the root knows its size; 0x4000 marks the field the stream aligns after.
    const std::string base = "  m_GameObject:PPtr<GameObject>:65:12\n"
                             "    m_FileID:int:65:4\n"
                             "    m_PathID:SInt64:65:8\n"
                             "  m_Material:PPtr<PhysicMaterial>:0:12\n"
                             "    m_FileID:int:1:4\n"
                             "    m_PathID:SInt64:1:8\n"
                             "  m_IsTrigger:bool:0:1\n"
                             "  m_Enabled:bool:16641:1\n";
    const std::string center = "  m_Center:Vector3f:2097152:12\n"
                               "    x:float:2097152:4\n"
                               "    y:float:2097152:4\n"
                               "    z:float:2097152:4\n";
    TypeTree tree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*sphere, tree));
    EXPECT_EQ(DescribeTypeTree(tree),
              "Base:SphereCollider:32768:42:v2\n" + base + "  m_Radius:float:0:4\n" + center);
    TypeTree boxTree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*box, boxTree));
    EXPECT_EQ(DescribeTypeTree(boxTree), "Base:BoxCollider:32768:50:v2\n" + base +
                                             "  m_Size:Vector3f:2097152:12\n"
                                             "    x:float:2097152:4\n"
                                             "    y:float:2097152:4\n"
                                             "    z:float:2097152:4\n" +
                                             center);
    TypeTree capsuleTree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*capsule, capsuleTree));
    EXPECT_EQ(DescribeTypeTree(capsuleTree), "Base:CapsuleCollider:32768:50\n" + base +
                                                 "  m_Radius:float:0:4\n"
                                                 "  m_Height:float:0:4\n"
                                                 "  m_Direction:int:0:4\n" +
                                                 center);
}

TEST_F(ColliderTransferTest, SafeReaderTakesTheOldHalfSizeOfABoxAndKeepsFieldsTheDataLacks)
{
    BoxCollider* reader = MakeWith<BoxCollider>("BoxCollider", "Reader");
    ASSERT_NE(reader, nullptr);
    reader->SetCenter(Vector3f(9, 9, 9));
    TypeTree older(kMemTempAlloc);
    {
        TypeTreeBuilder builder(older, kNoTransferFlags, reader, reader->GetTypeInfo()->size);
        builder.BeginTransfer("Base", "BoxCollider", reader, kNoMetaFlags);
        reader->Collider::VirtualTransferTypeTree(builder);
        builder.SetVersion(1);
        Vector3f extents(0, 0, 0);
        builder.Transfer(extents, "m_Extents", 0x200000);
        builder.EndTransfer();
        ASSERT_FALSE(builder.HasFailed());
    }
    StreamBytes bytes;
    bytes.Link(reader->GetGameObject().GetInstanceID()).Link(0).U8(0).U8(1).Align();
    for (float f : {0.5f, 1.0f, 2.0f})
        F32(bytes, f);
    const ObjectSafeReadResult read = SafeReadObjectStream(*reader, older, bytes.Bytes());
    EXPECT_TRUE(read.begun);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(reader->GetSize(), Vector3f(1, 2, 4));
    EXPECT_EQ(reader->GetCenter(), Vector3f(9, 9, 9)) << "absent: the value stays";

    // The current layout reads by name.
    BoxCollider* source = MakeWith<BoxCollider>("BoxCollider", "Source");
    ASSERT_NE(source, nullptr);
    source->SetSize(Vector3f(3, 4, 5));
    source->SetCenter(Vector3f(-1, 0, 1));
    TypeTree current(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*source, current));
    BoxCollider* full = MakeWith<BoxCollider>("BoxCollider", "Full");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(SafeReadObjectStream(*full, current, WriteObjectStream(*source)).failed);
    EXPECT_EQ(full->GetSize(), Vector3f(3, 4, 5));
    EXPECT_EQ(full->GetCenter(), Vector3f(-1, 0, 1));
}

TEST_F(ColliderTransferTest, SphereRoundTripsAndTheRemapperVisitsOnlyTheBaseReferences)
{
    SphereCollider* sphere = MakeWith<SphereCollider>("SphereCollider");
    ASSERT_NE(sphere, nullptr);
    PhysicMaterialReference material;
    material.m_Reference.SetInstanceID(-30);
    sphere->SetMaterial(material);
    sphere->SetRadius(2.5f);
    sphere->SetCenter(Vector3f(0, -1, 0));
    const TestBytes written = WriteObjectStream(*sphere);
    SphereCollider* reader = MakeWith<SphereCollider>("SphereCollider", "Reader");
    ASSERT_NE(reader, nullptr);
    const TestBytes own = WithOwner(written, reader->GetGameObject().GetInstanceID());
    EXPECT_FALSE(ReadObjectStream(*reader, own).outOfBounds);
    EXPECT_EQ(reader->GetRadius(), 2.5f);
    EXPECT_EQ(reader->GetCenter(), Vector3f(0, -1, 0));
    EXPECT_EQ(WriteObjectStream(*reader), own) << "written back unchanged";
    // Awaking a live collider applies the loaded fields to its shape.
    reader->AwakeFromLoad(0);
    physx::PxSphereGeometry geometry;
    ASSERT_TRUE(reader->GetShape()->getSphereGeometry(geometry));
    EXPECT_EQ(geometry.radius, 2.5f);

    const InstanceID owner = sphere->GetGameObject().GetInstanceID();
    CountingMapping mapping;
    mapping.kept = owner;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&mapping);
    sphere->VirtualTransferRemap(remap);
    EXPECT_EQ(mapping.visits, (std::vector<InstanceID>{owner, -30}));
    EXPECT_EQ(sphere->GetMaterial().GetInstanceID(), -1030);
}
