#pragma once
// Converts rows of pixels between two formats with one direct kernel, or in two stages through an
// intermediate format when the pair has none. One converter serves one conversion job on one
// thread; its scratch row grows to the longest row seen and is released with the converter.

#include <cstdint>

#include "Runtime/Graphics/Image/ImageRowKernels.h"

class ImageReference;

class ImageRowConverter
{
public:
    ImageRowConverter() = default;
    ImageRowConverter(const ImageRowConverter&) = delete;
    ImageRowConverter& operator=(const ImageRowConverter&) = delete;
    ~ImageRowConverter();

    // Between two of the eleven integer formats: false (and nothing may be converted) when either
    // format is outside them, since no kernel exists for it.
    bool Init(TextureFormat source, TextureFormat destination);
    // A converter of the given stages; false when a needed kernel is null.
    bool InitStages(ImageRowKernel first, ImageRowKernel second, int intermediateBytesPerPixel);

    bool IsInitialized() const { return m_FirstKernel != nullptr; }
    void ConvertRow(void* destination, const void* source, int count);

private:
    bool m_TwoStage = false;
    ImageRowKernel m_FirstKernel = nullptr;
    ImageRowKernel m_SecondKernel = nullptr;
    std::uint8_t* m_ScratchRow = nullptr;
    int m_ScratchCapacity = 0;
    int m_IntermediateBytesPerPixel = 4;
};

// Converts the overlapping top-left rectangle of the two images, row by row. Nothing when the
// converter was not initialised.
void ConvertImageRows(const ImageReference& destination, const ImageReference& source, ImageRowConverter& converter);

// The error of a blit asked between formats that have no conversion.
void ReportUnsupportedImageConversion(TextureFormat source, TextureFormat destination);
