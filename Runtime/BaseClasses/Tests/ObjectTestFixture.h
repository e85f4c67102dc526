#pragma once
// Test helper: brings the object model up (type registry, instance-ID map with class 0, event
// pool) with a small tree of test-only classes, and takes it down again. No engine class is used.
//   Object <- TestComponent <- TestBehaviour <- TestScript
//   Object <- TestAsset;  TestAbstract (abstract, factory gives null) under TestComponent

#include <gtest/gtest.h>

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PersistentObjectBridge.h"
#include "Runtime/BaseClasses/ObjectScriptingBridge.h"

template <class T>
Object* TestFactory(MemLabelIdentifier label, ObjectCreationMode)
{
    void* memory = AllocateWithLabel(sizeof(T), 16, label, kAllocDefault, "", __LINE__);
    return memory == nullptr ? nullptr : new (memory) T(label);
}

inline Object* NullFactory(MemLabelIdentifier, ObjectCreationMode)
{
    return nullptr;
}

#define TEST_OBJECT_CLASS(Name, Base)                                                                        \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(MemLabelIdentifier label) : Base(label) {}                                             \
        static const TypeInfo* GetClassTypeInfo() { return &s_Type; }                                        \
        const TypeInfo* GetTypeInfo() const override { return &s_Type; }                                     \
        static inline TypeInfo s_Type;                                                                       \
    }

TEST_OBJECT_CLASS(TestComponent, Object);
TEST_OBJECT_CLASS(TestBehaviour, TestComponent);
TEST_OBJECT_CLASS(TestScript, TestBehaviour);
TEST_OBJECT_CLASS(TestAsset, Object);
TEST_OBJECT_CLASS(TestAbstract, TestComponent);

class ObjectModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        Register<TestComponent>("TestComponent", 9001, TypeOf<Object>(), &TestFactory<TestComponent>);
        Register<TestBehaviour>("TestBehaviour", 9002, TypeOf<TestComponent>(), &TestFactory<TestBehaviour>);
        Register<TestScript>("TestScript", 9003, TypeOf<TestBehaviour>(), &TestFactory<TestScript>);
        Register<TestAsset>("TestAsset", 9004, TypeOf<Object>(), &TestFactory<TestAsset>);
        Register<TestAbstract>("TestAbstract", 9005, TypeOf<TestComponent>(), &NullFactory, true);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }

    void TearDown() override
    {
        SetPersistentObjectBridge(nullptr);
        SetObjectScriptingBridge(nullptr);
        SetObjectDestroyedHook(nullptr);
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    template <class T>
    static void Register(const char* name, ClassID classID, const TypeInfo* base,
                         ObjectFactoryFunction factory, bool isAbstract = false)
    {
        TypeRegistrationRecord record;
        record.base = base;
        record.factory = factory;
        record.name = name;
        record.classID = classID;
        record.size = sizeof(T);
        record.isAbstract = isAbstract;
        record.storage = &T::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
    }

    template <class T>
    static T* Make(InstanceID id = 0, ObjectCreationMode mode = kCreateObjectDefault)
    {
        return static_cast<T*>(ProduceObject(TypeOf<T>(), id, kMemBaseObject, mode));
    }
};
