#pragma once
// Test helpers for threaded loading: an asset class that records what it goes through (with two
// subclasses named like the texture and shader classes, so the awake queue files them into
// their own buckets), files of them, a one-writer one-reader queue of instance IDs standing for a
// preload operation's integration queue, and the removal of every live object after a test.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"

namespace threadedtest
{
using namespace serializedtest;

// What loaded objects went through: "threaded <value>", "awake <value> <mode>". Objects are read on
// a loading thread while others wake on the main thread.
class EventLog
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> events;
        events.swap(m_Events);
        return events;
    }
    // The events that start with prefix, in order.
    std::vector<std::string> With(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> out;
        for (const std::string& event : m_Events)
            if (event.rfind(prefix, 0) == 0)
                out.push_back(event);
        return out;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

inline EventLog s_Log;
// A dereference made from inside the read of the object with that value (on the loading thread),
// and what it found.
inline std::map<std::int32_t, std::pair<InstanceID, Object*>> s_Dereferences;
// The threaded awake step of the object with this value signals that it runs (with the activation
// lock held) and waits until it is let go.
inline std::atomic<std::int32_t> s_BlockingValue{-1};
inline std::atomic<bool> s_Blocked{false};
inline std::atomic<bool> s_Unblock{false};

class LoggingAsset : public SerializedTestAsset
{
    MOXEL_DECLARE_OBJECT_CLASS(LoggingAsset, SerializedTestAsset)

    explicit LoggingAsset(MemLabelIdentifier label) : SerializedTestAsset(label) {}

    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override
    {
        Super::VirtualTransferStreamRead(transfer);
        AfterRead();
    }
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override
    {
        Super::VirtualTransferSafeRead(transfer);
        AfterRead();
    }
    void AwakeFromLoadThreaded() override
    {
        s_Log.Add("threaded " + std::to_string(m_Value));
        if (m_Value == s_BlockingValue.load())
        {
            s_Blocked.store(true);
            while (!s_Unblock.load())
                std::this_thread::yield();
        }
    }
    void AwakeFromLoad(int mode) override
    {
        s_Log.Add("awake " + std::to_string(m_Value) + " " + std::to_string(mode));
    }

private:
    void AfterRead()
    {
        const auto found = s_Dereferences.find(m_Value);
        if (found != s_Dereferences.end())
            found->second.second = InstanceIDToObject(found->second.first, true);
    }
};

inline TypeInfo LoggingAsset::s_TypeInfo;

template <class T>
void RegisterLoggingClass(const char* name, ClassID classID, const TypeInfo* base, TypeInfo* storage)
{
    TypeRegistrationRecord record;
    record.base = base;
    record.factory = &ProduceClassObject<T>;
    record.name = name;
    record.classID = classID;
    record.size = sizeof(T);
    record.storage = storage;
    GetTypeRegistry()->RegisterClass(&record);
}

constexpr ClassID kLoggingAssetClassID = 9330;

inline void LoggingAsset::RegisterClass()
{
    RegisterLoggingClass<LoggingAsset>("LoggingAsset", kLoggingAssetClassID, TypeOf<SerializedTestAsset>(),
                                       &s_TypeInfo);
}

// Named after the engine's texture and shader classes (ClassIDs 27 and 48).
class LoggingTexture : public LoggingAsset
{
    MOXEL_DECLARE_OBJECT_CLASS(LoggingTexture, LoggingAsset)
    explicit LoggingTexture(MemLabelIdentifier label) : LoggingAsset(label) {}
};
inline TypeInfo LoggingTexture::s_TypeInfo;
inline void LoggingTexture::RegisterClass()
{
    RegisterLoggingClass<LoggingTexture>("Texture", 27, TypeOf<LoggingAsset>(), &s_TypeInfo);
}

class LoggingShader : public LoggingAsset
{
    MOXEL_DECLARE_OBJECT_CLASS(LoggingShader, LoggingAsset)
    explicit LoggingShader(MemLabelIdentifier label) : LoggingAsset(label) {}
};
inline TypeInfo LoggingShader::s_TypeInfo;
inline void LoggingShader::RegisterClass()
{
    RegisterLoggingClass<LoggingShader>("Shader", 48, TypeOf<LoggingAsset>(), &s_TypeInfo);
}

// Stored objects: {local identifier, value, class ID}; every class gets its own type record.
struct StoredObject
{
    std::int64_t local;
    std::int32_t value;
    ClassID classID = kLoggingAssetClassID;
};

inline FileDescription LoggingFile(const std::vector<StoredObject>& objects,
                                   const std::vector<std::string>& externals = {})
{
    FileDescription file = FileWithExternals(externals);
    file.types.clear();
    file.objects.clear();
    std::vector<ClassID> classes;
    for (const StoredObject& stored : objects)
    {
        size_t type = 0;
        while (type < classes.size() && classes[type] != stored.classID)
            ++type;
        if (type == classes.size())
        {
            classes.push_back(stored.classID);
            TypeRecord record = AssetType();
            record.classID = stored.classID;
            file.types.push_back(record);
        }
        ObjectRecord object = AssetObject(
            17, stored.local, AssetBytes(stored.value, "text" + std::to_string(stored.value), 1.5f, false));
        object.type = static_cast<std::int32_t>(type);
        file.objects.push_back(object);
    }
    return file;
}

// A preload operation's integration queue: IDs appended by the loading thread, taken by the main
// thread.
class IntegrationQueue
{
public:
    void Append(const dynamic_array<InstanceID>& ids)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_IDs.insert(m_IDs.end(), ids.begin(), ids.end());
    }
    bool Front(InstanceID& id)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_IDs.empty())
            return false;
        id = m_IDs.front();
        return true;
    }
    void Pop()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_IDs.pop_front();
    }

private:
    std::mutex m_Mutex;
    std::deque<InstanceID> m_IDs;
};

// One frame of the main thread's integration step: the front ID is taken off only once it was
// integrated; a busy activation lock or an object not completed yet ends the frame. The number of
// objects integrated.
inline int IntegrateFrame(PersistentObjectManager& manager, IntegrationQueue& queue)
{
    int integrated = 0;
    InstanceID id;
    while (queue.Front(id))
    {
        if (!manager.TryLockActivations())
            break;
        if (manager.IntegrateThreadedObject(id) == nullptr)
            break;
        queue.Pop();
        ++integrated;
    }
    return integrated;
}

inline void DeleteAllLiveObjects()
{
    std::vector<InstanceID> ids;
    InstanceIdMap* map = GetInstanceIdMap();
    for (InstanceIdMap::iterator i = map->begin(); i != map->end(); ++i)
        if (i->value != nullptr)
            ids.push_back(i->key);
    for (InstanceID id : ids)
    {
        const InstanceIdMap::iterator found = map->Find(id);
        if (found != map->end() && found->value != nullptr)
            DeleteObject(found->value);
    }
}

class ThreadedLoadingTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        s_Log.Take();
        s_Dereferences.clear();
        s_BlockingValue.store(-1);
        s_Blocked.store(false);
        s_Unblock.store(false);
        PersistentManagerTest::SetUp();
    }
    void TearDown() override
    {
        DeleteAllLiveObjects();
        PersistentManagerTest::TearDown();
    }
    void RegisterTestClasses() override
    {
        LoggingAsset::RegisterClass();
        LoggingTexture::RegisterClass();
        LoggingShader::RegisterClass();
    }

    InstanceID IDOf(const char* path, std::int64_t local)
    {
        return m_Manager->PathAndLocalIDToInstanceID(Str(path), local);
    }
    static Object* Live(InstanceID id)
    {
        const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
        return found != GetInstanceIdMap()->end() ? found->value : nullptr;
    }
    static LoggingAsset* AsLogging(Object* object)
    {
        return object != nullptr && object->IsDerivedFrom(TypeOf<LoggingAsset>())
                   ? static_cast<LoggingAsset*>(object)
                   : nullptr;
    }
};
} // namespace threadedtest
