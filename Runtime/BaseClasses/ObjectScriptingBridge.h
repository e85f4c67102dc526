#pragma once
// What the object model needs of the scripting host for an engine object's managed counterpart:
// GC handles to managed objects and the binding of a managed wrapper to its engine object. The
// host installs one ObjectScriptingBridge; until it does (and in processes without scripting)
// every call has a safe answer: no handle is made, targets are null, binding does nothing.
// Main thread only, like the scripting runtime itself. The scripting host implements the bridge
// (Runtime/Mono/MonoObjectScriptingBridge.h); the object model holds managed objects as opaque
// pointers it never reads.

#include <cstdint>

class Object;
struct MonoObject;

typedef MonoObject* ScriptingObjectPtr;

enum ScriptingGCHandleKind : std::int32_t
{
    kScriptingGCHandleNone = 0,
    kScriptingGCHandleWeak = 1,
    kScriptingGCHandleStrong = 2,
};

class ObjectScriptingBridge
{
public:
    virtual ~ObjectScriptingBridge() = default;
    // A weak handle for kind 1, a strong pinned one for any other kind; kScriptingGCHandleInvalid
    // when none could be made.
    virtual std::uint64_t CreateGCHandle(ScriptingObjectPtr object, ScriptingGCHandleKind kind) = 0;
    virtual void FreeGCHandle(std::uint64_t handle) = 0;
    // The managed object of a handle; null once a weak handle's object was collected.
    virtual ScriptingObjectPtr GetGCHandleTarget(std::uint64_t handle) = 0;
    // Whether the handle's object lives in the current scripting domain.
    virtual bool IsGCHandleInCurrentDomain(std::uint64_t handle) = 0;
    // Stores object (or null, which unbinds) into the wrapper's native-pointer field.
    virtual void BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object) = 0;
};

// Null uninstalls; the caller keeps ownership of the bridge.
void SetObjectScriptingBridge(ObjectScriptingBridge* bridge);
ObjectScriptingBridge* GetObjectScriptingBridge();

constexpr std::uint64_t kScriptingGCHandleInvalid = ~std::uint64_t(0);

// The holder of a managed reference kept beyond one call, embedded in every engine object and in
// the other records that keep managed objects: a GC handle (all bits set = none), its kind, and the
// managed object itself, cached by strong acquisitions. A strong holder pins its object: it stays
// alive and in place, so native code may keep its address. A holder frees its handle only when
// told (Release, Free, or the next Acquire); whoever embeds one releases it before dropping it.
class ScriptingGCHandle
{
public:
    // A holder of an existing handle: kind None, nothing cached.
    static ScriptingGCHandle FromHandle(std::uint64_t handle);

    // Frees the handle the holder had, then stores the kind. A null object (or a host that made no
    // handle) gives no handle and nothing cached. Kind Weak makes a weak handle that tracks
    // resurrection; any other kind a strong pinned one with the object cached.
    void Acquire(ScriptingObjectPtr object, ScriptingGCHandleKind kind);
    void AcquireWeak(ScriptingObjectPtr object) { Acquire(object, kScriptingGCHandleWeak); }
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kScriptingGCHandleStrong); }
    // Frees the handle if any; the holder becomes empty (no handle, kind None, nothing cached).
    void Release();
    // Frees the handle if any and forgets it, leaving kind and cached object; for a holder about to
    // be overwritten or destroyed.
    void Free();

    bool HasTarget() const { return m_Handle != kScriptingGCHandleInvalid; }
    // Null without a handle; the cached object for kind Strong; otherwise the handle's target (null
    // once a weak handle's object was collected).
    ScriptingObjectPtr Resolve() const;
    // False without a handle; otherwise whether its object lives in the current domain.
    bool IsInCurrentDomain() const;

    std::uint64_t GetHandle() const { return m_Handle; }
    ScriptingGCHandleKind GetKind() const { return m_Kind; }
    ScriptingObjectPtr GetCachedObject() const { return m_Object; }

private:
    std::uint64_t m_Handle = kScriptingGCHandleInvalid;
    ScriptingGCHandleKind m_Kind = kScriptingGCHandleNone;
    ScriptingObjectPtr m_Object = nullptr;
};

// Through the installed bridge; nothing happens without one.
void BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
