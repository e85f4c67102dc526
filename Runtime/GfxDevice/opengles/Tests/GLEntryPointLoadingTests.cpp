// Entry-point loading over the scripted driver: which names fill which slots at each context level
// and with which extensions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
struct LoadCase
{
    const char* what;
    int major;
    int minor;
    bool embedded;
    int level;
    std::vector<const char*> extensions;
    std::vector<const char*> offered;   // suffixed names the driver exports
    std::vector<const char*> withdrawn; // slot names it does not export
};

// Inits a layer over the driver; the layer keeps the level the version allows.
bool InitLayer(CallLayerGLES& layer, GraphicsCaps& caps, FakeGLDriver& driver, const LoadCase& c)
{
    driver.SetVersion(c.major, c.minor, c.embedded);
    for (const char* extension : c.extensions)
        driver.extensions.push_back(extension);
    for (const char* name : c.offered)
        driver.Offer(name);
    for (const char* name : c.withdrawn)
        driver.Withdraw(name);
    int level = c.level;
    return layer.Init(level, caps);
}

TEST(GLEntryPointLoadingTest, SuffixedAndLevelGatedSlotsFollowTheirRules)
{
    struct Expect
    {
        // The slot, read from the table, and the name whose address it must hold (null: empty).
        void* (*slot)(const GLEntryPointTable&);
        const char* name;
    };
#define MOXEL_SLOT(entry) [](const GLEntryPointTable& gl) { return reinterpret_cast<void*>(gl.entry); }
    struct Case
    {
        LoadCase load;
        std::vector<Expect> expects;
    };
    const Case cases[] = {
        {{"the EXT multisample storage replaces the plain one",
          4,
          5,
          false,
          kGLContextLevelCore45,
          {},
          {"glRenderbufferStorageMultisampleEXT"},
          {}},
         {{MOXEL_SLOT(glRenderbufferStorageMultisample), "glRenderbufferStorageMultisampleEXT"}}},
        {{"without it the plain multisample storage stays", 4, 5, false, kGLContextLevelCore45, {}, {}, {}},
         {{MOXEL_SLOT(glRenderbufferStorageMultisample), "glRenderbufferStorageMultisample"}}},
        {{"buffer textures are not loaded on 4.1", 4, 1, false, kGLContextLevelCore41, {}, {}, {}},
         {{MOXEL_SLOT(glTexBuffer), nullptr}}},
        {{"buffer textures are loaded from 4.3", 4, 3, false, kGLContextLevelCore43, {}, {}, {}},
         {{MOXEL_SLOT(glTexBuffer), "glTexBuffer"}}},
        {{"ES 3.1 loads the EXT buffer textures",
          3,
          1,
          true,
          kGLContextLevelES31,
          {},
          {"glTexBufferEXT"},
          {}},
         {{MOXEL_SLOT(glTexBuffer), "glTexBufferEXT"}}},
        {{"ES loads the KHR debug names, never the plain ones",
          3,
          0,
          true,
          kGLContextLevelES30,
          {},
          {"glDebugMessageControlKHR", "glObjectLabelKHR", "glPopDebugGroupKHR"},
          {}},
         {{MOXEL_SLOT(glDebugMessageControl), "glDebugMessageControlKHR"},
          {MOXEL_SLOT(glObjectLabel), "glObjectLabelKHR"},
          {MOXEL_SLOT(glPopDebugGroup), "glPopDebugGroupKHR"},
          {MOXEL_SLOT(glPushDebugGroup), nullptr}}},
        {{"desktop levels load the plain debug names only",
          4,
          5,
          false,
          kGLContextLevelCore45,
          {},
          {"glDebugMessageControlKHR"},
          {}},
         {{MOXEL_SLOT(glDebugMessageControl), "glDebugMessageControl"}}},
        {{"queries fall back to their EXT names without any extension",
          3,
          0,
          true,
          kGLContextLevelES30,
          {},
          {"glGenQueriesEXT", "glGetQueryObjectui64vNV"},
          {"glGenQueries", "glGetQueryObjectui64v"}},
         {{MOXEL_SLOT(glGenQueries), "glGenQueriesEXT"},
          {MOXEL_SLOT(glGetQueryObjectui64v), "glGetQueryObjectui64vNV"}}},
        {{"the OES copy is tried alone when its extension is there",
          3,
          0,
          true,
          kGLContextLevelES30,
          {"GL_OES_copy_image", "GL_EXT_copy_image"},
          {"glCopyImageSubDataEXT"},
          {"glCopyImageSubData"}},
         {{MOXEL_SLOT(glCopyImageSubData), nullptr}}},
        {{"the EXT copy is taken without the OES extension",
          3,
          0,
          true,
          kGLContextLevelES30,
          {"GL_EXT_copy_image"},
          {"glCopyImageSubDataEXT"},
          {"glCopyImageSubData"}},
         {{MOXEL_SLOT(glCopyImageSubData), "glCopyImageSubDataEXT"}}},
        {{"a filled slot keeps its base entry",
          3,
          0,
          true,
          kGLContextLevelES30,
          {"GL_OES_copy_image"},
          {"glCopyImageSubDataOES"},
          {}},
         {{MOXEL_SLOT(glCopyImageSubData), "glCopyImageSubData"}}},
        {{"base-vertex draws through the EXT names",
          3,
          0,
          true,
          kGLContextLevelES30,
          {"GL_EXT_draw_elements_base_vertex"},
          {"glDrawElementsBaseVertexEXT", "glDrawElementsInstancedBaseVertexEXT"},
          {"glDrawElementsBaseVertex", "glDrawElementsInstancedBaseVertex"}},
         {{MOXEL_SLOT(glDrawElementsBaseVertex), "glDrawElementsBaseVertexEXT"},
          {MOXEL_SLOT(glDrawElementsInstancedBaseVertex), "glDrawElementsInstancedBaseVertexEXT"}}},
        {{"multiview on ES 3 with its extensions",
          3,
          2,
          true,
          kGLContextLevelES31AEP,
          {"GL_OVR_multiview", "GL_OVR_multiview_multisampled_render_to_texture"},
          {},
          {}},
         {{MOXEL_SLOT(glFramebufferTextureMultiviewOVR), "glFramebufferTextureMultiviewOVR"},
          {MOXEL_SLOT(glFramebufferTextureMultisampleMultiviewOVR),
           "glFramebufferTextureMultisampleMultiviewOVR"}}},
        {{"multiview is never loaded on desktop levels",
          4,
          5,
          false,
          kGLContextLevelCore45,
          {"GL_OVR_multiview"},
          {},
          {}},
         {{MOXEL_SLOT(glFramebufferTextureMultiviewOVR), nullptr}}},
        {{"draw buffers: NV only without the EXT extension",
          3,
          0,
          true,
          kGLContextLevelES30,
          {"GL_NV_draw_buffers"},
          {"glDrawBuffersNV"},
          {"glDrawBuffers"}},
         {{MOXEL_SLOT(glDrawBuffers), "glDrawBuffersNV"}}},
    };
#undef MOXEL_SLOT
    for (const Case& c : cases)
    {
        FakeGLDriver driver;
        GraphicsCaps caps;
        CallLayerGLES layer;
        ASSERT_TRUE(InitLayer(layer, caps, driver, c.load)) << c.load.what;
        for (const Expect& expect : c.expects)
        {
            void* expected = expect.name != nullptr ? driver.Address(expect.name) : nullptr;
            ASSERT_TRUE(expect.name == nullptr || expected != nullptr) << c.load.what;
            EXPECT_EQ(expect.slot(layer.gl), expected)
                << c.load.what << ": " << (expect.name != nullptr ? expect.name : "empty");
        }
    }
}

TEST(GLEntryPointLoadingTest, WithoutExtensionsOnlyTheUnconditionalRulesFill)
{
    TestCommandLine commandLine({"-no-extensions"});
    FakeGLDriver driver;
    driver.SetVersion(3, 0, true);
    driver.extensions = {"GL_EXT_copy_image", "GL_OES_vertex_array_object", "GL_EXT_map_buffer_range"};
    for (const char* name : {"glCopyImageSubDataEXT", "glMapBufferRangeEXT", "glGenQueriesEXT",
                             "glRenderbufferStorageMultisampleEXT", "glDebugMessageInsertKHR"})
        driver.Offer(name);
    driver.Withdraw("glCopyImageSubData");
    driver.Withdraw("glMapBufferRange");
    driver.Withdraw("glGenQueries");
    GraphicsCaps caps;
    CallLayerGLES layer;
    int level = kGLContextLevelES30;
    ASSERT_TRUE(layer.Init(level, caps));
    EXPECT_FALSE(layer.HasExtension("GL_EXT_copy_image"));
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glCopyImageSubData), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glMapBufferRange), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glGenQueries), driver.Address("glGenQueriesEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glRenderbufferStorageMultisample),
              driver.Address("glRenderbufferStorageMultisampleEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glDebugMessageInsert),
              driver.Address("glDebugMessageInsertKHR"));
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glClear), driver.Address("glClear"))
        << "base slots load as ever";
}

TEST(GLEntryPointLoadingTest, ADriverWithoutARequiredEntryPointFailsInit)
{
    for (const char* missing : {"glClear", "glBindFramebuffer", "glGetStringi"})
    {
        FakeGLDriver driver;
        driver.Withdraw(missing);
        GraphicsCaps caps;
        CallLayerGLES layer;
        int level = kGLContextLevelCore45;
        EXPECT_FALSE(layer.Init(level, caps)) << missing;
        EXPECT_FALSE(layer.IsInitialized()) << missing;
    }
    FakeGLDriver driver;
    driver.contextCurrent = false;
    GraphicsCaps caps;
    CallLayerGLES layer;
    int level = kGLContextLevelCore45;
    EXPECT_FALSE(layer.Init(level, caps)) << "no context is current";
}
} // namespace
