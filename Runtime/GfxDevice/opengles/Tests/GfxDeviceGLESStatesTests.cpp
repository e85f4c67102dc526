// The OpenGL device's render-state objects on a real context: one object per description, nothing
// sent for a state already applied, the forced cull mode, the no-write states of targets without
// storage and the front face under inverted culling and odd negative scale, read back from GL.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"

namespace
{
// Counts the calls of the state entry points the device uses and passes them on.
struct StateCallCounter
{
    static inline int calls = 0;
    static inline GLEntryPointTable original;

    static void APIENTRY Enable(GLenum cap) { ++calls, original.glEnable(cap); }
    static void APIENTRY Disable(GLenum cap) { ++calls, original.glDisable(cap); }
    static void APIENTRY ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
    {
        ++calls, original.glColorMask(r, g, b, a);
    }
    static void APIENTRY BlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d)
    {
        ++calls, original.glBlendFuncSeparate(a, b, c, d);
    }
    static void APIENTRY BlendEquationSeparate(GLenum a, GLenum b) { ++calls, original.glBlendEquationSeparate(a, b); }
    static void APIENTRY DepthFunc(GLenum f) { ++calls, original.glDepthFunc(f); }
    static void APIENTRY DepthMask(GLboolean m) { ++calls, original.glDepthMask(m); }
    static void APIENTRY PolygonOffset(GLfloat f, GLfloat u) { ++calls, original.glPolygonOffset(f, u); }
    static void APIENTRY CullFace(GLenum m) { ++calls, original.glCullFace(m); }
    static void APIENTRY FrontFace(GLenum m) { ++calls, original.glFrontFace(m); }
    static void APIENTRY StencilFuncSeparate(GLenum face, GLenum f, GLint r, GLuint m)
    {
        ++calls, original.glStencilFuncSeparate(face, f, r, m);
    }
    static void APIENTRY StencilOpSeparate(GLenum face, GLenum a, GLenum b, GLenum c)
    {
        ++calls, original.glStencilOpSeparate(face, a, b, c);
    }
    static void APIENTRY StencilMask(GLuint m) { ++calls, original.glStencilMask(m); }

    static void Install(GLEntryPointTable& gl)
    {
        original = gl;
        gl.glEnable = &Enable;
        gl.glDisable = &Disable;
        gl.glColorMask = &ColorMask;
        gl.glBlendFuncSeparate = &BlendFuncSeparate;
        gl.glBlendEquationSeparate = &BlendEquationSeparate;
        gl.glDepthFunc = &DepthFunc;
        gl.glDepthMask = &DepthMask;
        gl.glPolygonOffset = &PolygonOffset;
        gl.glCullFace = &CullFace;
        gl.glFrontFace = &FrontFace;
        gl.glStencilFuncSeparate = &StencilFuncSeparate;
        gl.glStencilOpSeparate = &StencilOpSeparate;
        gl.glStencilMask = &StencilMask;
    }
};

GfxBlendState AlphaBlending()
{
    GfxBlendState state = {};
    for (GfxBlendTargetState& target : state.renderTargets)
        target = GfxBlendTargetState{15, 5, 10, 1, 0, 0, 0, 0};
    return state;
}

class GfxDeviceGLESStatesTest : public GLDeviceTargetsTest
{
protected:
    bool Enabled(GLenum cap) { return m_Device->GetApi().gl.glIsEnabled(cap) == GL_TRUE; }
    std::vector<GLboolean> Booleans(GLenum name, int count)
    {
        std::vector<GLboolean> values(static_cast<std::size_t>(count), 0xCD);
        // The device never reads booleans back, so its table has no entry for it.
        auto getBooleans = reinterpret_cast<PFNGLGETBOOLEANVPROC>(SDL_GL_GetProcAddress("glGetBooleanv"));
        getBooleans(name, values.data());
        return values;
    }
};

TEST_F(GfxDeviceGLESStatesTest, EqualDescriptionsGiveOneObjectAndSettingItAgainSendsNothing)
{
    GfxDevice& device = *m_Device;
    const DeviceBlendState* blend = device.CreateBlendState(AlphaBlending());
    EXPECT_EQ(device.CreateBlendState(AlphaBlending()), blend);
    const DeviceDepthState* depth = device.CreateDepthState(GfxDepthState{1, 2});
    EXPECT_EQ(device.CreateDepthState(GfxDepthState{1, 2}), depth);
    const DeviceRasterState* raster = device.CreateRasterState(GfxRasterState{1, 2, 1.5f});
    EXPECT_EQ(device.CreateRasterState(GfxRasterState{1, 2, 1.5f}), raster);
    GfxStencilState stencilDescription = {1, 0xFF, 0x0F, {3, 2, 0, 0}, {8, 0, 0, 0}};
    const DeviceStencilState* stencil = device.CreateStencilState(stencilDescription);
    EXPECT_EQ(device.CreateStencilState(stencilDescription), stencil);

    StateCallCounter::Install(m_Device->GetApi().gl);
    const auto applyAll = [&](int reference)
    {
        device.SetBlendState(blend);
        device.SetDepthState(depth);
        device.SetRasterState(raster);
        device.SetStencilState(stencil, reference);
    };
    applyAll(5);
    EXPECT_GT(StateCallCounter::calls, 0);
    StateCallCounter::calls = 0;
    applyAll(5);
    EXPECT_EQ(StateCallCounter::calls, 0) << "states already applied send no GL call";
    applyAll(6);
    EXPECT_GT(StateCallCounter::calls, 0) << "the same stencil state with another reference is applied again";
    m_Device->GetApi().gl = StateCallCounter::original;

    EXPECT_TRUE(Enabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(Booleans(GL_DEPTH_WRITEMASK, 1)[0], GL_TRUE);
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_TRUE(Enabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(Integer(GL_STENCIL_REF), 6);
    EXPECT_TRUE(Enabled(GL_STENCIL_TEST));

    // After a reset the current states are the defaults again, whatever was current before.
    device.InvalidateState();
    GfxBlendState opaque = AlphaBlending();
    for (GfxBlendTargetState& target : opaque.renderTargets)
        target = GfxBlendTargetState{15, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(m_Device->GetCurrentBlendState(), device.CreateBlendState(opaque));
    EXPECT_EQ(m_Device->GetCurrentRasterState(), device.CreateRasterState(GfxRasterState{2, 0, 0.0f}));
    device.SetBlendState(blend);
    EXPECT_TRUE(Enabled(GL_BLEND)) << "a state current before the reset is applied again after it";
}

TEST_F(GfxDeviceGLESStatesTest, AForcedCullModeReplacesEveryRasterStatesOwn)
{
    GfxDevice& device = *m_Device;
    const DeviceRasterState* front = device.CreateRasterState(GfxRasterState{1, 0, 0.0f});
    device.SetRasterState(front);
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_FRONT);
    device.SetForceCullMode(0);
    EXPECT_FALSE(Enabled(GL_CULL_FACE)) << "forced mode 0 culls nothing";
    device.SetRasterState(device.CreateRasterState(GfxRasterState{2, 0, 0.0f}));
    EXPECT_FALSE(Enabled(GL_CULL_FACE)) << "whatever the state says";
    device.SetForceCullMode(-1);
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK) << "the state asked for last comes back";
}

TEST_F(GfxDeviceGLESStatesTest, TheFrontFaceFollowsInvertedCullingAndOddNegativeScale)
{
    GfxDevice& device = *m_Device;
    const struct
    {
        bool invert;
        bool odd;
        GLint frontFace;
    } cases[] = {
        {false, false, GL_CW},
        {false, true, GL_CCW},
        {true, true, GL_CW},
        {true, false, GL_CCW},
    };
    for (const auto& test : cases)
    {
        device.SetInvertCulling(test.invert);
        device.SetOddNegativeScale(test.odd);
        EXPECT_EQ(Integer(GL_FRONT_FACE), test.frontFace) << test.invert << " " << test.odd;
    }
}

TEST_F(GfxDeviceGLESStatesTest, TargetsWithoutDepthStorageAndSilentFirstTargetsGetTheNoWriteStates)
{
    GfxDevice& device = *m_Device;
    // A back buffer of a colour renderbuffer and a depth surface without depth.
    RenderSurface* color = device.CreateRenderColorSurface(0, 16, 8, 1, 1, 2, 0, 2048);
    RenderSurface* depth = device.CreateRenderDepthSurface(0, 16, 8, 1, 1, 2, 0, 2048);
    ASSERT_EQ(color->flags & kRenderSurfaceFailed, 0u);
    ASSERT_EQ(depth->flags & kRenderSurfaceFailed, 0u);
    RenderSurface* savedColor = device.CloneRenderSurface(device.GetBackBufferColorSurface());
    RenderSurface* savedDepth = device.CloneRenderSurface(device.GetBackBufferDepthSurface());
    device.SetBackBufferColorDepthSurface(color, depth);

    const DeviceDepthState* writing = device.CreateDepthState(GfxDepthState{1, 4});
    device.SetDepthState(writing);
    EXPECT_EQ(m_Device->GetCurrentDepthState(), device.CreateDepthState(GfxDepthState{0, 0}));
    EXPECT_EQ(Booleans(GL_DEPTH_WRITEMASK, 1)[0], GL_FALSE);
    device.SetBlendState(device.CreateBlendState(AlphaBlending()));
    EXPECT_EQ(Booleans(GL_COLOR_WRITEMASK, 4), std::vector<GLboolean>(4, GL_TRUE)) << "the colour has storage";

    // A first target that writes nothing gets the device's no-colour state, blending off.
    GfxBlendState silent = AlphaBlending();
    silent.renderTargets[0].writeMask = 0;
    device.SetBlendState(device.CreateBlendState(silent));
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_EQ(Booleans(GL_COLOR_WRITEMASK, 4), std::vector<GLboolean>(4, GL_FALSE));

    // The window's surfaces have depth: the state is applied as it is.
    device.SetBackBufferColorDepthSurface(savedColor, savedDepth);
    device.SetDepthState(writing);
    EXPECT_EQ(Booleans(GL_DEPTH_WRITEMASK, 1)[0], GL_TRUE);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    device.DeallocRenderSurface(savedColor);
    device.DeallocRenderSurface(savedDepth);
    RenderSurfaceHandle colorHandle(color);
    RenderSurfaceHandle depthHandle(depth);
    device.DestroyRenderSurface(colorHandle);
    device.DestroyRenderSurface(depthHandle);
}
} // namespace
