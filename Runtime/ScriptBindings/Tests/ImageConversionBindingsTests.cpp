#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Graphics/Textures/ImageConversion.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/Tests/TextureBindingsTest.h"

namespace
{
class ImageConversionBindings : public TextureBindingsTest
{
protected:
    Texture2D* Make(int width, int height, TextureFormat format)
    {
        Texture2D* texture = MakeTexture(width, height, format);
        if (texture == nullptr)
            return nullptr;
        SharedTextureData* data = texture->GetWritableImageData();
        for (std::uint64_t i = 0; i < data->GetDataSize(); ++i)
            data->GetData()[i] = static_cast<std::uint8_t>(i * 37);
        return texture;
    }
};

TEST_F(ImageConversionBindings, EncodersReturnTheFileOrNull)
{
    Texture2D* rgba = Make(16, 8, kTexFormatRGBA32);
    Texture2D* dxt = Make(4, 4, kTexFormatDXT1);
    ASSERT_NE(rgba, nullptr);
    ASSERT_NE(dxt, nullptr);
    EXPECT_EQ(CallTestsMethod("ImageConversionProbe", "QualityIsClamped", {ScriptingWrapperForObject(rgba)}),
              "True True False True");
    dynamic_array<std::uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeTexture2D(*rgba, png, kImageEncodePNG, 0));
    EXPECT_EQ(CallTestsMethod("ImageConversionProbe", "PNGBytes", {ScriptingWrapperForObject(rgba)}),
              std::to_string(png.size()) + " 807871"); // "PNG" after the first byte
    {
        LogCapture log;
        EXPECT_EQ(CallTestsMethod("ImageConversionProbe", "PNGBytes", {ScriptingWrapperForObject(dxt)}), "null");
        EXPECT_EQ(CallTestsMethod("ImageConversionProbe", "EXRBytes", {ScriptingWrapperForObject(rgba)}), "null");
        EXPECT_EQ(log.Entries().size(), 2u);
    }
    rgba->SetIsReadable(false);
    rgba->SetName("hidden");
    EXPECT_EQ(CallTestsMethod("ImageConversionProbe", "PNGBytes", {ScriptingWrapperForObject(rgba)}),
              "threw MoxelEngine.MoxelException|Texture 'hidden' is not readable, the texture memory can not be accessed from "
              "scripts. You can make the texture readable in the Texture Import Settings.");
    EXPECT_EQ(CallTestsMethod("ImageConversionProbe", "NullTexture", {}),
              "threw System.NullReferenceException||threw System.NullReferenceException|");
}

TEST_F(ImageConversionBindings, LoadImageFillsTheTextureAndReportsBadBytes)
{
    Texture2D* source = Make(3, 2, kTexFormatRGB24);
    Texture2D* target = Make(1, 1, kTexFormatRGBA32);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("ImageConversionProbe", "LoadImage",
                              {ScriptingWrapperForObject(source), ScriptingWrapperForObject(target)}),
              "True False False");
    EXPECT_EQ(target->GetDataWidth(), 8) << "the last load left the placeholder";
    EXPECT_FALSE(target->IsReadable()) << "markNonReadable";
}
} // namespace
