#pragma once
// A fixed-capacity list of callbacks that an owner fires in registration order. Entries are either
// plain functions taking the event's arguments, or functions taking a user-data pointer first.
// Registration never allocates; at most kMaxCallback + 1 entries fit, and one more is refused with
// an error in the log. Null functions must not be registered.
//
// Changes made while the list is being invoked take effect at once: an entry registered by a
// callback runs in the same invocation, an unregistered entry is not called any more, and no other
// entry is skipped or called twice because the entries moved. A CallbackArray is owned by one
// thread at a time (in practice the main thread); ThreadSafeCallbackArray may be invoked from any
// thread while the main thread changes it. After Unregister returns, an invocation that is already
// calling that entry on another thread finishes the call.

#include <atomic>
#include <cstdint>

class CallbackArrayStorage
{
public:
    static constexpr std::uint32_t kMaxCallback = 64;
    static constexpr std::uint32_t kCapacity = kMaxCallback + 1;

    std::uint32_t GetNumRegistered() const { return m_Count.load(std::memory_order_acquire); }

protected:
    // Function pointers of every signature are stored as this type and cast back before the call.
    using GenericFunction = void (*)();

    struct Entry
    {
        GenericFunction function = nullptr;
        void* userData = nullptr;
        std::uint8_t hasUserData = 0;
    };

    // One running Invoke: the index of the next entry it calls. Unregister moves it back when an
    // entry before it is removed, so that the entries shifting down are neither skipped nor repeated.
    struct Invocation
    {
        std::uint32_t next = 0;
        Invocation* outer = nullptr;
    };

    explicit constexpr CallbackArrayStorage(bool threadSafe) : m_ThreadSafe(threadSafe) {}
    CallbackArrayStorage(const CallbackArrayStorage&) = delete;
    CallbackArrayStorage& operator=(const CallbackArrayStorage&) = delete;

    bool RegisterEntry(GenericFunction function, void* userData, bool hasUserData);
    void UnregisterEntry(GenericFunction function, void* userData, bool hasUserData);

    void BeginInvocation(Invocation& invocation);
    // Copies the next entry to call into entry and returns true, or ends the invocation and returns
    // false when none is left.
    bool NextEntry(Invocation& invocation, Entry& entry);

private:
    void Lock();
    void Unlock();

    Entry m_Entries[kCapacity] = {};
    std::atomic<std::uint32_t> m_Count = 0;
    Invocation* m_Invocations = nullptr;
    const bool m_ThreadSafe;
};

template <bool ThreadSafe, class... Args>
class BasicCallbackArray : public CallbackArrayStorage
{
public:
    using Function = void (*)(Args...);
    using FunctionWithUserData = void (*)(void* userData, Args...);

    constexpr BasicCallbackArray() : CallbackArrayStorage(ThreadSafe) {}

    // Appends an entry; false (after logging the error) when the list is full. Registering the same
    // function twice gives two entries.
    bool Register(Function function)
    {
        return RegisterEntry(reinterpret_cast<GenericFunction>(function), nullptr, false);
    }
    bool Register(FunctionWithUserData function, void* userData)
    {
        return RegisterEntry(reinterpret_cast<GenericFunction>(function), userData, true);
    }

    // Removes the first entry with this function and user data; unknown entries are ignored.
    void Unregister(Function function)
    {
        UnregisterEntry(reinterpret_cast<GenericFunction>(function), nullptr, false);
    }
    void Unregister(FunctionWithUserData function, void* userData)
    {
        UnregisterEntry(reinterpret_cast<GenericFunction>(function), userData, true);
    }

    void Invoke(Args... args)
    {
        if (GetNumRegistered() == 0)
            return;
        Invocation invocation;
        BeginInvocation(invocation);
        Entry entry;
        while (NextEntry(invocation, entry))
        {
            if (entry.hasUserData)
                reinterpret_cast<FunctionWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Function>(entry.function)(args...);
        }
    }
};

template <class... Args>
using CallbackArray = BasicCallbackArray<false, Args...>;

template <class... Args>
using ThreadSafeCallbackArray = BasicCallbackArray<true, Args...>;
