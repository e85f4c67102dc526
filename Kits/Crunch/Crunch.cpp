#include "Kits/Crunch/Crunch.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_set>

namespace crunch
{
struct UnpackContextRecord
{
    const Decoder* decoder;
    void* decoderContext;
};

namespace
{
std::atomic<const Decoder*> s_Decoder{nullptr};

// The contexts handed out and not ended yet: anything else passed in is refused.
std::mutex s_ContextsMutex;
std::unordered_set<const UnpackContextRecord*>& LiveContexts()
{
    static std::unordered_set<const UnpackContextRecord*> contexts;
    return contexts;
}

bool IsLive(UnpackContext context)
{
    std::lock_guard<std::mutex> lock(s_ContextsMutex);
    return context != nullptr && LiveContexts().count(context) != 0;
}
} // namespace

void SetCrunchDecoder(const Decoder* decoder)
{
    s_Decoder.store(decoder, std::memory_order_release);
}

UnpackContext UnpackBegin(const void* data, std::uint32_t size)
{
    const Decoder* decoder = s_Decoder.load(std::memory_order_acquire);
    if (decoder == nullptr || data == nullptr || size == 0)
        return nullptr;
    void* decoderContext = decoder->begin(data, size);
    if (decoderContext == nullptr)
        return nullptr;
    auto* context = new (std::nothrow) UnpackContextRecord{decoder, decoderContext};
    if (context == nullptr)
    {
        decoder->end(decoderContext);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(s_ContextsMutex);
    LiveContexts().insert(context);
    return context;
}

bool GetTextureInfo(const void* data, std::uint32_t size, TextureInfo* info)
{
    const Decoder* decoder = s_Decoder.load(std::memory_order_acquire);
    if (decoder == nullptr || data == nullptr || size == 0 || info == nullptr ||
        info->structSize != sizeof(TextureInfo))
        return false;
    return decoder->getTextureInfo(data, size, info);
}

bool UnpackLevel(UnpackContext context, void** destinations, std::uint32_t destinationSize, std::uint32_t rowPitch,
                 std::uint32_t level)
{
    if (level >= kMaxLevels || destinations == nullptr || !IsLive(context))
        return false;
    return context->decoder->unpackLevel(context->decoderContext, destinations, destinationSize, rowPitch, level);
}

bool UnpackEnd(UnpackContext context)
{
    {
        std::lock_guard<std::mutex> lock(s_ContextsMutex);
        if (context == nullptr || LiveContexts().erase(context) == 0)
            return false;
    }
    context->decoder->end(context->decoderContext);
    delete context;
    return true;
}
} // namespace crunch
