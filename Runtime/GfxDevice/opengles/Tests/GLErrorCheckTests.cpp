// GL error checks: the queue is drained with each error's text, at most eleven reports a check, and
// the device checks around native plug-in events on a real context.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// glGetError over a scripted queue; 0 once it is empty.
struct ScriptedErrors
{
    static inline std::vector<GLenum> queue;
    static inline int calls = 0;
    static GLenum APIENTRY GetError()
    {
        ++calls;
        if (queue.empty())
            return GL_NO_ERROR;
        const GLenum error = queue.front();
        queue.erase(queue.begin());
        return error;
    }
};

std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}

TEST(GLErrorCheckTest, PendingErrorsAreReportedWithTheirTextsUpToElevenPerCheck)
{
    CallLayerGLES layer;
    layer.gl.glGetError = &ScriptedErrors::GetError;
    const std::string invalidEnum = "CTX: GL_INVALID_ENUM: enum argument out of range";
    const struct
    {
        std::vector<GLenum> queued;
        const char* context;
        bool result;
        int calls;
        std::vector<std::string> messages;
        std::size_t left;
    } cases[] = {
        {{}, "CTX", true, 1, {}, 0},
        {{GL_INVALID_ENUM, GL_INVALID_VALUE, GL_OUT_OF_MEMORY},
         "CTX",
         false,
         4,
         {invalidEnum, "CTX: GL_INVALID_VALUE: Numeric argument out of range",
          "CTX: GL_OUT_OF_MEMORY: Not enough memory left to execute command"},
         0},
        {{0x9999}, nullptr, false, 2, {"Unknown error"}, 0},
        {{GL_INVALID_FRAMEBUFFER_OPERATION},
         nullptr,
         false,
         2,
         {"GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command"},
         0},
        {std::vector<GLenum>(12, GL_INVALID_ENUM), "CTX", false, 11, std::vector<std::string>(11, invalidEnum), 1},
    };
    for (const auto& test : cases)
    {
        ScriptedErrors::queue = test.queued;
        ScriptedErrors::calls = 0;
        LogCapture log;
        EXPECT_EQ(CheckGLErrors(layer, test.context, "File.cpp", 12), test.result);
        EXPECT_EQ(ScriptedErrors::calls, test.calls);
        EXPECT_EQ(Messages(log), test.messages);
        EXPECT_EQ(ScriptedErrors::queue.size(), test.left) << "errors past the limit stay queued";
        const bool notice = log.Output().find("GLES: error count exceeds 10, stop reporting errors\n") !=
                            std::string::npos;
        EXPECT_EQ(notice, test.left != 0) << log.Output();
        for (const LogCapture::Entry& entry : log.Entries())
        {
            EXPECT_EQ(entry.mode, kLogModeAssert);
            EXPECT_EQ(entry.file, "File.cpp");
            EXPECT_EQ(entry.line, 12);
        }
    }
    layer.gl.glGetError = nullptr;
    EXPECT_TRUE(CheckGLErrors(layer, "CTX", "File.cpp", 1)) << "no entry point: nothing to check";
}

using GLErrorCheckDeviceTest = GLContextTest<false>;

TEST_F(GLErrorCheckDeviceTest, AnErrorAPluginEventCausesIsReportedAsThePluginsError)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    static GfxDeviceGLES* s_Device = static_cast<GfxDeviceGLES*>(device);
    {
        LogCapture log;
        device->IssuePluginEventWithCallback([](int) { s_Device->GetApi().gl.glEnable(0xBEEF); }, 7);
        EXPECT_EQ(Messages(log),
                  std::vector<std::string>{"OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range"});
    }
    {
        LogCapture log;
        s_Device->GetApi().gl.glEnable(0xBEEF);
        device->IssuePluginEventAndData([](int, void*) {}, 3, nullptr, 0);
        EXPECT_EQ(Messages(log), std::vector<std::string>{"OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum "
                                                          "argument out of range"})
            << "an error left before the event is reported before it runs";
    }
    {
        LogCapture log;
        device->IssuePluginEventWithCallback([](int) {}, 1);
        EXPECT_TRUE(log.Entries().empty());
    }
    MOXEL_DELETE(device, kMemGfxDevice);
}
TEST_F(GLErrorCheckDeviceTest, AMissingCurrentContextIsReportedAtTheCallSite)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    GLApi& api = static_cast<GfxDeviceGLES*>(device)->GetApi();
    {
        LogCapture log;
        CheckCurrentGLContext(api, "SITE", "file.cpp", 12);
        EXPECT_TRUE(log.Entries().empty()) << "the context is current";
        EXPECT_STREQ(api.GetCallSite().context, "SITE");
        EXPECT_STREQ(api.GetCallSite().file, "file.cpp");
        EXPECT_EQ(api.GetCallSite().line, 12);
    }
    {
        SDL_GL_MakeCurrent(m_Platform.window, nullptr);
        LogCapture log;
        CheckCurrentGLContext(api, "SITE", "other.cpp", 34);
        EXPECT_EQ(Messages(log), std::vector<std::string>{"SITE: no current context"});
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].line, 34);
        EXPECT_EQ(api.GetCallSite().line, 34);
        SDL_GL_MakeCurrent(m_Platform.window, m_Platform.context);
    }
    MOXEL_DELETE(device, kMemGfxDevice);
}
} // namespace
