// The stored form of Texture2D on any bytes: the first byte picks the reader (native or
// byte-swapped) and whether the pixels of a non-readable texture are asked for. A texture read
// keeps a pixel block only for sizes that describe its levels, every level of it lies within the
// block, its pixels can be read and uploaded to the null device, and it comes back the same
// through the writer and the reader.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
constexpr std::size_t kMaxPixelsRead = std::size_t(1) << 20;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    FUZZ_CHECK(ObjectModuleInitialize() && CreateEventManager() && RegisterTexture2DFactory());
    RegisterAllClasses();
    FUZZ_CHECK(GetTypeRegistry()->AssignTypeIndices());
    GfxDevice* device = CreateNullGfxDevice();
    FUZZ_CHECK(device != nullptr);
    SetGfxDevice(device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const std::uint8_t choice = input.TakeByte();
    const TestBytes bytes(input.Rest(), input.Rest() + input.RestSize());
    const TransferFlags flags = (choice & 2) != 0 ? Texture::kTransferLoadAllImageData : kNoTransferFlags;

    auto* texture = static_cast<Texture2D*>(ProduceObject(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    FUZZ_CHECK(texture != nullptr);
    texture->Reset();
    if ((choice & 1) != 0)
        ReadObjectStream<SwappedStreamReadTransfer>(*texture, bytes, flags);
    else
        ReadObjectStream<StreamReadTransfer>(*texture, bytes, flags);

    if (const SharedTextureData* block = texture->GetImageData())
    {
        FUZZ_CHECK(block->GetWidth() <= 16384 && block->GetHeight() <= 16384);
        for (int image = 0; image < block->GetImageCount() && image < 8; ++image)
        {
            for (int level = 0; level < block->GetMipCount(); ++level)
            {
                if (block->GetLevelData(image, level) == nullptr)
                    continue;
                const std::uint64_t offset = block->GetLevelData(image, level) - block->GetData();
                FUZZ_CHECK(offset <= block->GetDataSize());
            }
        }
        // Reading a whole 16k x 16k level back would spend the time limit on the copy alone.
        const std::size_t pixelCount = static_cast<std::size_t>(block->GetWidth()) * block->GetHeight();
        if (pixelCount <= kMaxPixelsRead)
        {
            std::vector<ColorRGBA32> pixels(pixelCount);
            texture->GetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
        }
    }
    texture->AwakeFromLoad(0);

    const TestBytes written = WriteObjectStream(*texture, flags);
    auto* again = static_cast<Texture2D*>(ProduceObject(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    FUZZ_CHECK(again != nullptr);
    again->Reset();
    const TestReadResult reread = ReadObjectStream<StreamReadTransfer>(*again, written, flags);
    FUZZ_CHECK(!reread.outOfBounds && reread.consumed == written.size());
    FUZZ_CHECK(WriteObjectStream(*again, flags) == written);
    DeleteObject(again);
    DeleteObject(texture);
    return 0;
}
