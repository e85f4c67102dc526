#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

namespace
{
class ScriptingGCHandleTest : public ScriptObjectTest
{
protected:
    // A fresh managed object of the test class; the caller keeps it only through handles.
    static __attribute__((noinline)) MonoObject* NewProbeObject()
    {
        return mono_object_new(mono_domain_get(), TestClass("NotABehaviour"));
    }
    static void CollectEverything() { mono_gc_collect(mono_gc_max_generation()); }
};

TEST_F(ScriptingGCHandleTest, StrongHoldersCacheAndKeepTheirObjectsWeakOnesOnlyObserve)
{
    MonoObject* object = NewProbeObject();
    ASSERT_NE(object, nullptr);
    ScriptingGCHandle strong;
    strong.AcquireStrong(object);
    ScriptingGCHandle weak;
    weak.Acquire(object, kScriptingGCHandleWeak);

    EXPECT_TRUE(strong.HasTarget());
    EXPECT_EQ(strong.GetKind(), kScriptingGCHandleStrong);
    EXPECT_EQ(strong.GetCachedObject(), object);
    EXPECT_EQ(strong.Resolve(), object);
    EXPECT_TRUE(weak.HasTarget());
    EXPECT_EQ(weak.GetKind(), kScriptingGCHandleWeak);
    EXPECT_EQ(weak.GetCachedObject(), nullptr);
    EXPECT_EQ(weak.Resolve(), object);
    EXPECT_NE(strong.GetHandle(), weak.GetHandle());

    // The strong handle pins: the object survives a full collection at the same address.
    object = nullptr;
    CollectEverything();
    EXPECT_EQ(weak.Resolve(), strong.GetCachedObject());
    EXPECT_EQ(mono_gchandle_get_target(static_cast<std::uint32_t>(strong.GetHandle())),
              strong.GetCachedObject());

    strong.Release();
    EXPECT_FALSE(strong.HasTarget());
    EXPECT_EQ(strong.GetKind(), kScriptingGCHandleNone);
    EXPECT_EQ(strong.Resolve(), nullptr);
    weak.Release();
    EXPECT_EQ(weak.Resolve(), nullptr);
}

TEST_F(ScriptingGCHandleTest, ObjectsHeldOnlyWeaklyAreCollected)
{
    // The collector also scans the native stack conservatively, so a stray copy of one pointer can
    // keep that one object; among many, the weakly held ones must go while the strongly held stay.
    constexpr int kObjects = 64;
    ScriptingGCHandle weakOnly[kObjects];
    ScriptingGCHandle strong[kObjects];
    ScriptingGCHandle observer[kObjects];
    for (int i = 0; i < kObjects; ++i)
    {
        weakOnly[i].Acquire(NewProbeObject(), kScriptingGCHandleWeak);
        MonoObject* kept = NewProbeObject();
        strong[i].AcquireStrong(kept);
        observer[i].Acquire(kept, kScriptingGCHandleWeak);
    }
    CollectEverything();
    int collected = 0;
    for (int i = 0; i < kObjects; ++i)
    {
        if (weakOnly[i].Resolve() == nullptr)
            ++collected;
        EXPECT_EQ(observer[i].Resolve(), strong[i].GetCachedObject()) << i;
        weakOnly[i].Release();
        strong[i].Release();
        observer[i].Release();
    }
    EXPECT_GT(collected, kObjects / 2);
}

TEST_F(ScriptingGCHandleTest, BindingWritesTheEngineObjectIntoEngineWrappersOnly)
{
    MonoScript* engineObject = Make<MonoScript>();
    ASSERT_NE(engineObject, nullptr);
    MonoObjectScriptingBridge* bridge = GetMonoObjectScriptingBridge();
    ASSERT_NE(bridge, nullptr);
    MonoObject* wrapper = mono_object_new(mono_domain_get(), TestClass("PlainBehaviour"));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(bridge->GetBoundObject(wrapper), nullptr);

    BindScriptingWrapper(wrapper, engineObject);
    EXPECT_EQ(bridge->GetBoundObject(wrapper), engineObject);

    // The object model drops its wrapper: the handle goes and the wrapper is unbound.
    engineObject->SetScriptingWrapper(wrapper);
    EXPECT_EQ(engineObject->GetScriptingHandle().Resolve(), wrapper);
    engineObject->SetScriptingWrapper(nullptr);
    EXPECT_FALSE(engineObject->GetScriptingHandle().HasTarget());
    EXPECT_EQ(bridge->GetBoundObject(wrapper), nullptr);

    // A managed object that is no engine object has no such field and is left as it is.
    MonoObject* plain = NewProbeObject();
    const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(plain),
                                            reinterpret_cast<unsigned char*>(plain) +
                                                mono_object_get_size(plain));
    BindScriptingWrapper(plain, engineObject);
    const std::vector<unsigned char> after(reinterpret_cast<unsigned char*>(plain),
                                           reinterpret_cast<unsigned char*>(plain) +
                                               mono_object_get_size(plain));
    EXPECT_EQ(before, after);
    EXPECT_EQ(bridge->GetBoundObject(plain), nullptr);
}
// The runtime's handles, with every free counted, installed for one test.
class CountingBridge final : public ObjectScriptingBridge
{
public:
    explicit CountingBridge(ObjectScriptingBridge& inner)
        : m_Inner(inner), m_Previous(GetObjectScriptingBridge())
    {
        SetObjectScriptingBridge(this);
    }
    ~CountingBridge() override { SetObjectScriptingBridge(m_Previous); }

    std::uint64_t CreateGCHandle(ScriptingObjectPtr object, ScriptingGCHandleKind kind) override
    {
        return m_Inner.CreateGCHandle(object, kind);
    }
    void FreeGCHandle(std::uint64_t handle) override
    {
        ++frees;
        m_Inner.FreeGCHandle(handle);
    }
    ScriptingObjectPtr GetGCHandleTarget(std::uint64_t handle) override
    {
        return m_Inner.GetGCHandleTarget(handle);
    }
    bool IsGCHandleInCurrentDomain(std::uint64_t handle) override
    {
        return m_Inner.IsGCHandleInCurrentDomain(handle);
    }
    void BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object) override
    {
        m_Inner.BindScriptingWrapper(wrapper, object);
    }

    int frees = 0;

private:
    ObjectScriptingBridge& m_Inner;
    ObjectScriptingBridge* m_Previous;
};

TEST_F(ScriptingGCHandleTest, HolderKindsHandlesAndResolution)
{
    CountingBridge bridge(*GetMonoObjectScriptingBridge());
    MonoObject* object = NewProbeObject();

    ScriptingGCHandle holder;
    EXPECT_FALSE(holder.HasTarget());
    EXPECT_FALSE(holder.IsInCurrentDomain());

    // A null object gives no handle but keeps the kind asked for.
    holder.AcquireStrong(nullptr);
    EXPECT_FALSE(holder.HasTarget());
    EXPECT_EQ(holder.GetKind(), kScriptingGCHandleStrong);
    EXPECT_EQ(holder.GetCachedObject(), nullptr);
    EXPECT_EQ(holder.Resolve(), nullptr);
    holder.Release();
    EXPECT_EQ(holder.GetKind(), kScriptingGCHandleNone);
    EXPECT_EQ(bridge.frees, 0);

    // Kind None pins and caches like a strong holder, but resolves through the runtime.
    holder.Acquire(object, kScriptingGCHandleNone);
    EXPECT_TRUE(holder.HasTarget());
    EXPECT_EQ(holder.GetKind(), kScriptingGCHandleNone);
    EXPECT_EQ(holder.GetCachedObject(), object);
    EXPECT_EQ(holder.Resolve(), object);
    EXPECT_TRUE(holder.IsInCurrentDomain());

    // Acquiring again frees the handle held before.
    holder.AcquireWeak(object);
    EXPECT_EQ(bridge.frees, 1);
    EXPECT_EQ(holder.GetKind(), kScriptingGCHandleWeak);
    EXPECT_EQ(holder.GetCachedObject(), nullptr);
    EXPECT_EQ(holder.Resolve(), object);

    // Release twice frees once.
    holder.Release();
    holder.Release();
    EXPECT_EQ(bridge.frees, 2);
    EXPECT_FALSE(holder.HasTarget());

    // Free forgets the freed handle, so that nothing resolves it or frees it again.
    holder.AcquireStrong(object);
    holder.Free();
    EXPECT_EQ(bridge.frees, 3);
    EXPECT_FALSE(holder.HasTarget());
    EXPECT_EQ(holder.Resolve(), nullptr);
    EXPECT_EQ(holder.GetKind(), kScriptingGCHandleStrong);
    holder.AcquireStrong(object);
    EXPECT_EQ(bridge.frees, 3);
    EXPECT_EQ(holder.Resolve(), object);

    // A holder of an existing handle resolves it through the runtime.
    const ScriptingGCHandle adopted = ScriptingGCHandle::FromHandle(holder.GetHandle());
    EXPECT_EQ(adopted.GetKind(), kScriptingGCHandleNone);
    EXPECT_EQ(adopted.GetCachedObject(), nullptr);
    EXPECT_EQ(adopted.Resolve(), object);
    holder.Release();
    EXPECT_EQ(bridge.frees, 4);
}
} // namespace
