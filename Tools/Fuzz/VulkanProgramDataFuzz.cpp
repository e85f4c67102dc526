// Vulkan program data and its SMOL-V stages on any bytes: the decoder never writes past the size it
// announces, a module it accepts encodes back to data that decodes to the same words, and reading
// each stage of the program data either fails or yields whole words.

#include <cstring>
#include <vector>

#include "Kits/SmolV/SmolV.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::size_t decodedSize = smolv::GetDecodedBufferSize(data, size);
    if (decodedSize != 0)
    {
        FUZZ_CHECK(decodedSize % 4 == 0);
        // Exactly sized, so that a write past it is seen.
        std::vector<std::uint8_t> decoded(decodedSize);
        if (smolv::Decode(data, size, decoded.data(), decoded.size()))
        {
            std::vector<std::uint8_t> encoded(smolv::GetEncodedBufferSizeBound(decoded.size()));
            encoded.resize(smolv::Encode(decoded.data(), decoded.size(), encoded.data(), encoded.size()));
            // The words decoded may not form a module the encoder takes (a zero word count); when
            // they do, they come back unchanged.
            if (!encoded.empty())
            {
                std::vector<std::uint8_t> again(smolv::GetDecodedBufferSize(encoded.data(), encoded.size()));
                FUZZ_CHECK(again.size() == decoded.size());
                FUZZ_CHECK(smolv::Decode(encoded.data(), encoded.size(), again.data(), again.size()));
                FUZZ_CHECK(again == decoded);
            }
        }
    }
    dynamic_array<std::uint32_t> words(kMemTempAlloc);
    for (int stage = 0; stage < kVulkanStageCount; ++stage)
        if (!DecodeVulkanProgramStage(data, size, stage, words))
            FUZZ_CHECK(words.empty());
    return 0;
}
