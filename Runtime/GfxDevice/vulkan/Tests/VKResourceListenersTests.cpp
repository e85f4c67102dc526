// The destruction listeners: who hears which announcement, and in which order.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/ThreadsStartingTogether.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"

namespace
{
std::vector<std::string> s_Heard;

template <class Handle>
Handle MakeHandle(std::uintptr_t value)
{
    return reinterpret_cast<Handle>(value);
}

class RecordingListener : public ResourceListener
{
public:
    explicit RecordingListener(const char* name) : m_Name(name) {}
    void OnDescriptorSetLayoutDestroyed(VkDescriptorSetLayout) override { Heard("layout"); }
    void OnBufferDestroyed(VkBuffer) override { Heard("buffer"); }
    void OnDescriptorBufferDestroyed(VkBuffer) override { Heard("descriptor buffer"); }
    void OnImageDestroyed(VkImage) override { Heard("image"); }
    void OnImageViewDestroyed(VkImageView) override { Heard("image view"); }
    void OnFrameBoundary() override { Heard("frame"); }
    void OnBufferViewDestroyed(VkBufferView) override { Heard("buffer view"); }

private:
    void Heard(const char* what) { s_Heard.push_back(m_Name + ": " + what); }
    std::string m_Name;
};

void AnnounceEveryKind()
{
    ResourceListenerRegistry& registry = GetResourceListenerRegistry();
    registry.NotifyDescriptorSetLayoutDestroyed(MakeHandle<VkDescriptorSetLayout>(1));
    registry.NotifyBufferDestroyed(MakeHandle<VkBuffer>(2));
    registry.NotifyDescriptorBufferDestroyed(MakeHandle<VkBuffer>(3));
    registry.NotifyImageDestroyed(MakeHandle<VkImage>(4));
    registry.NotifyImageViewDestroyed(MakeHandle<VkImageView>(5));
    registry.NotifyFrameBoundary();
    registry.NotifyBufferViewDestroyed(MakeHandle<VkBufferView>(6));
}
} // namespace

TEST(ResourceListenerRegistryTest, AListenerHearsOnlyTheKindsOfItsMask)
{
    s_Heard.clear();
    RecordingListener cache("cache");
    GetResourceListenerRegistry().Register(&cache, 0x54);
    EXPECT_EQ(cache.eventMask, 0x54);
    AnnounceEveryKind();
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"cache: descriptor buffer", "cache: image view", "cache: buffer view"}));

    GetResourceListenerRegistry().Unregister(&cache);
    s_Heard.clear();
    AnnounceEveryKind();
    EXPECT_TRUE(s_Heard.empty());
}

TEST(ResourceListenerRegistryTest, RemovingTheFirstPutsTheLastInItsPlace)
{
    s_Heard.clear();
    RecordingListener first("first"), second("second"), third("third");
    ResourceListenerRegistry& registry = GetResourceListenerRegistry();
    registry.Register(&first, 0x2);
    registry.Register(&second, 0x2);
    registry.Register(&third, 0x2 | 0x20);
    registry.NotifyBufferDestroyed(MakeHandle<VkBuffer>(7));
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"first: buffer", "second: buffer", "third: buffer"}));

    registry.Unregister(&first);
    // A listener that is not in a list of its mask is left alone there.
    RecordingListener stranger("stranger");
    stranger.eventMask = 0x2;
    registry.Unregister(&stranger);
    s_Heard.clear();
    registry.NotifyBufferDestroyed(MakeHandle<VkBuffer>(7));
    registry.NotifyFrameBoundary();
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"third: buffer", "second: buffer", "third: frame"}));
    registry.Unregister(&second);
    registry.Unregister(&third);
}

// Counts what it hears; registered and removed from other threads while the announcements run.
class CountingListener : public ResourceListener
{
public:
    void OnImageViewDestroyed(VkImageView) override { heard.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> heard{0};
};

TEST(ResourceListenerRegistryTest, ListenersComeAndGoOnOtherThreadsWhileAnnouncementsRun)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    ResourceListenerRegistry& registry = GetResourceListenerRegistry();
    CountingListener resident;
    registry.Register(&resident, 1 << kResourceEventImageViewDestroyed);
    std::atomic<bool> done{false};
    std::atomic<int> announcements{0};
    std::thread announcer([&] {
        do
        {
            registry.NotifyImageViewDestroyed(MakeHandle<VkImageView>(3));
            announcements.fetch_add(1);
        } while (!done.load());
    });
    // Each thread keeps several listeners at once, so the lists grow and shrink under the announcer.
    RunOnThreadsStartingTogether(kThreads, [&](int) {
        std::vector<std::unique_ptr<CountingListener>> listeners;
        for (int round = 0; round < kRounds; ++round)
        {
            listeners.push_back(std::make_unique<CountingListener>());
            registry.Register(listeners.back().get(), 1 << kResourceEventImageViewDestroyed);
            if (listeners.size() == 8)
            {
                for (std::unique_ptr<CountingListener>& listener : listeners)
                    registry.Unregister(listener.get());
                listeners.clear();
            }
        }
        for (std::unique_ptr<CountingListener>& listener : listeners)
            registry.Unregister(listener.get());
    });
    done = true;
    announcer.join();
    const int heard = resident.heard.load();
    registry.Unregister(&resident);
    // The resident listener heard every announcement exactly once, whatever moved around it.
    EXPECT_EQ(heard, announcements.load());
    EXPECT_GT(heard, 0);
}
