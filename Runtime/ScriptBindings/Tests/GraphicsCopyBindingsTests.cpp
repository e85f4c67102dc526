// Graphics.CopyTexture, Graphics.ConvertTexture and ScreenCapture.CaptureScreenshot called from C#
// on Mono: every copy overload reaches its copy (the CPU pixels follow), a null texture is
// reported, conversions give their results and report their refusals, and the screenshot request
// is recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/ScreenCapture.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/Tests/TextureBindingsTest.h"

namespace
{
class GraphicsCopyBindings : public TextureBindingsTest
{
protected:
    Texture2D* Make(std::uint8_t start)
    {
        Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32);
        if (texture == nullptr)
            return nullptr;
        SharedTextureData* data = texture->GetWritableImageData();
        for (std::uint64_t i = 0; i < 64; ++i)
            data->GetData()[i] = static_cast<std::uint8_t>(start + i);
        return texture;
    }
};

TEST_F(GraphicsCopyBindings, EveryOverloadCopiesAndANullTextureIsReported)
{
    Texture2D* a = Make(0);
    Texture2D* b = Make(100);
    ASSERT_TRUE(a && b);
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("GraphicsCopyProbe", "CopyEveryWay",
                              {ScriptingWrapperForObject(a), ScriptingWrapperForObject(b)}),
              "done");
    // The whole, element and level copies made b equal to a; the region copy then put a's pixels
    // (1, 1) and (2, 1), bytes 20-27, at (0, 0).
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 64; ++i)
        expected.push_back(static_cast<std::uint8_t>(i < 8 ? 20 + i : i));
    const std::uint8_t* pixels = b->GetImageData()->GetData();
    EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 64), expected);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Graphics.CopyTexture called with null source texture");
}

TEST_F(GraphicsCopyBindings, ConvertTextureReturnsItsResultAndReportsTheFirstFailedCheck)
{
    Texture2D* a = Make(0);
    Texture2D* alpha = MakeTexture(4, 4, kTexFormatAlpha8);
    ASSERT_TRUE(a && alpha);
    const int savedSupport = GetGraphicsCaps()->copyTextureSupport;
    const struct
    {
        int copySupport;
        std::vector<std::string> messages;
    } cases[] = {
        {0,
         {"Graphics.ConvertTexture is not supported on the target device.",
          "Graphics.ConvertTexture is not supported on the target device."}},
        {31,
         {"Unsupported destination format in Graphics.ConvertTexture (1). This is likely because the device does "
          "not support this format as a rendertarget format.",
          "Graphics.CopyTexture called with null destination texture"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.copySupport);
        GetGraphicsCaps()->copyTextureSupport = c.copySupport;
        LogCapture log;
        EXPECT_EQ(CallTestsMethod("GraphicsCopyProbe", "ConvertBothWays",
                                  {ScriptingWrapperForObject(a), ScriptingWrapperForObject(alpha)}),
                  "False False");
        EXPECT_EQ(log.Messages(), c.messages);
    }
    GetGraphicsCaps()->copyTextureSupport = savedSupport;
}

TEST_F(GraphicsCopyBindings, CaptureScreenshotRecordsTheRequest)
{
    EXPECT_EQ(
        CallTestsMethod("GraphicsCopyProbe", "Screenshot", {NewScriptingStringUtf8("/tmp/moxel-shot.png")}),
        "done");
    EXPECT_TRUE(IsScreenshotRequested());
}
} // namespace
