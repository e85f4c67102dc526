// Stage texts cut from combined GLSL texts and adapted to the level and GPU, byte for byte, with
// every generated stage checked by glslangValidator.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderStageBlocks.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLSLStageTexts.h"
#include "Runtime/GfxDevice/opengles/Tests/GLSLValidator.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
enum CapsKind
{
    kDesktop,
    kDesktopAdreno,
    kESHighPrecision,
    kESMediumPrecision,
    kESAdreno,
    kESNvidiaWithoutVertexTextures,
};

GraphicsCapsGLES MakeCaps(CapsKind kind)
{
    GraphicsCapsGLES caps;
    const bool embedded = kind >= kESHighPrecision;
    caps.glContextLevel = embedded ? kGLContextLevelES30 : kGLContextLevelCore45;
    caps.glHasClipCullDistance = !embedded;
    caps.glHasVertexTextureFetch = kind != kESNvidiaWithoutVertexTextures;
    caps.glHasHighPrecisionFragment = kind != kESMediumPrecision;
    caps.glIsAdreno = kind == kDesktopAdreno || kind == kESAdreno;
    caps.glIsNvidia = kind == kESNvidiaWithoutVertexTextures;
    return caps;
}

const char kDesktopSource[] = "#version 410\n"
                              "#ifdef VERTEX\n"
                              "layout(location = 0) in vec4 in_POSITION0;\n"
                              "void main() { gl_Position = in_POSITION0; }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "layout(location = 0) out vec4 SV_Target0;\n"
                              "void main() { SV_Target0 = vec4(1.0); }\n"
                              "#endif\n";
const char kES3Source[] = "#version 300 es\n"
                          "#ifdef VERTEX\n"
                          "in vec4 in_POSITION0;\n"
                          "void main() { gl_Position = in_POSITION0; }\n"
                          "#endif\n"
                          "#ifdef FRAGMENT\n"
                          "out mediump vec4 SV_Target0;\n"
                          "void main() { SV_Target0 = vec4(1.0); }\n"
                          "#endif\n";
const char kES3MediumSource[] = "#version 300 es\n"
                                "#ifdef VERTEX\n"
                                "in vec4 in_POSITION0;\n"
                                "void main() { gl_Position = in_POSITION0; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "precision mediump float;\n"
                                "out vec4 SV_Target0;\n"
                                "void main() { SV_Target0 = vec4(1.0); }\n"
                                "#endif\n";
const char kES2Source[] = "#ifdef VERTEX\n"
                          "attribute vec4 _glesVertex;\n"
                          "void main() { gl_Position = _glesVertex; }\n"
                          "#endif\n"
                          "#ifdef FRAGMENT\n"
                          "void main() { gl_FragColor = vec4(1.0); }\n"
                          "#endif\n";
const char kClipSource[] =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "float HLSLcc_ClipDistances_1 = 0.0;\n"
    "float HLSLcc_ClipDistances_2 = 0.0;\n"
    "void main() { gl_Position = vec4(HLSLcc_ClipDistances_1 + HLSLcc_ClipDistances_2); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "out vec4 c;\n"
    "void main() { c = vec4(1.0); }\n"
    "#endif\n";

struct StageCase
{
    const char* what;
    CapsKind caps;
    const char* source;
    const char* vertex;   // as compiled
    const char* fragment; // as compiled
    std::uint32_t clipMask;
};

const StageCase kStageCases[] = {
    {"desktop texts stay as written", kDesktop, kDesktopSource,
     "#version 410\nlayout(location = 0) in vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }",
     "#version 410\nlayout(location = 0) out vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(1.0); }", 0},
    {"desktop Adreno gets the define but no precision", kDesktopAdreno, kDesktopSource,
     "#version 410\n#define MOXEL_ADRENO_ES3 1\nlayout(location = 0) in vec4 in_POSITION0;\n"
     "void main() { gl_Position = in_POSITION0; }",
     "#version 410\n#define MOXEL_ADRENO_ES3 1\nlayout(location = 0) out vec4 SV_Target0;\n"
     "void main() { SV_Target0 = vec4(1.0); }",
     0},
    {"ES fragment without precision gets high precision", kESHighPrecision, kES3Source,
     "#version 300 es\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }",
     "#version 300 es\nprecision highp float;\nout mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = "
     "vec4(1.0); }",
     0},
    {"ES fragment that declares medium precision is kept", kESHighPrecision, kES3MediumSource,
     "#version 300 es\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }",
     "#version 300 es\nprecision mediump float;\nout vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(1.0); "
     "}",
     0},
    {"ES Adreno: directives, define, precision, code", kESAdreno, kES3Source,
     "#version 300 es\n#define MOXEL_ADRENO_ES3 1\nin vec4 in_POSITION0;\nvoid main() { gl_Position = "
     "in_POSITION0; }",
     "#version 300 es\n#define MOXEL_ADRENO_ES3 1\nprecision highp float;\nout mediump vec4 SV_Target0;\n"
     "void main() { SV_Target0 = vec4(1.0); }",
     0},
    {"ES text without a version gets #version 100, medium precision without high", kESMediumPrecision,
     kES2Source, "#version 100\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }",
     "#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }", 0},
    {"clip distance names give their mask", kDesktop, kClipSource,
     "#version 410\nfloat HLSLcc_ClipDistances_1 = 0.0;\nfloat HLSLcc_ClipDistances_2 = 0.0;\n"
     "void main() { gl_Position = vec4(HLSLcc_ClipDistances_1 + HLSLcc_ClipDistances_2); }",
     "#version 410\nout vec4 c;\nvoid main() { c = vec4(1.0); }", 3},
    {"without clip distances the mask stays 0", kESHighPrecision, kClipSource,
     "#version 410\nfloat HLSLcc_ClipDistances_1 = 0.0;\nfloat HLSLcc_ClipDistances_2 = 0.0;\n"
     "void main() { gl_Position = vec4(HLSLcc_ClipDistances_1 + HLSLcc_ClipDistances_2); }",
     "#version 410\nprecision highp float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }", 0},
};

TEST(GLSLStageTexts, CombinedTextsBecomeTheStageTextsTheDriverCompiles)
{
    for (const StageCase& c : kStageCases)
    {
        SCOPED_TRACE(c.what);
        const GraphicsCapsGLES caps = MakeCaps(c.caps);
        GLSLStageTexts stages;
        BuildGLSLStageTexts(c.source, std::strlen(c.source), caps, stages);
        EXPECT_EQ(stages.clipDistanceMask, c.clipMask);
        EXPECT_TRUE(stages.texts[kGLSLTextGeometry].empty());
        EXPECT_TRUE(stages.texts[kGLSLTextHull].empty());
        EXPECT_TRUE(stages.texts[kGLSLTextDomain].empty());
        core::string vertex;
        core::string fragment;
        ASSERT_TRUE(PrepareVertexStageText(stages.texts[kGLSLTextVertex], caps, vertex));
        PrepareFragmentStageText(stages.texts[kGLSLTextFragment], caps, fragment);
        EXPECT_EQ(std::string(vertex.c_str()), c.vertex);
        EXPECT_EQ(std::string(fragment.c_str()), c.fragment);
        std::string output;
        EXPECT_TRUE(ValidatorAccepts(vertex.c_str(), "vert", output)) << output;
        EXPECT_TRUE(ValidatorAccepts(fragment.c_str(), "frag", output)) << output;
    }
}

TEST(GLSLStageTexts, OptionalStagesNeedMoreThanTwoCharactersAndKeepTheCommonText)
{
    const char source[] = "#version 410\n"
                          "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                          "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n"
                          "#ifdef GEOMETRY\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                          "void main() { EmitVertex(); }\n#endif\n"
                          "#ifdef HULL\n\n\n#endif\n";
    GLSLStageTexts stages;
    BuildGLSLStageTexts(source, sizeof(source) - 1, MakeCaps(kDesktop), stages);
    EXPECT_EQ(std::string(stages.texts[kGLSLTextGeometry].c_str()),
              "#version 410\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\nvoid main() { "
              "EmitVertex(); }");
    EXPECT_TRUE(stages.texts[kGLSLTextHull].empty());
    EXPECT_TRUE(stages.texts[kGLSLTextDomain].empty());
    std::string output;
    EXPECT_TRUE(ValidatorAccepts(stages.texts[kGLSLTextGeometry].c_str(), "geom", output)) << output;
}

TEST(GLSLStageTexts, BlocksAreCutAtTheirMatchingEndifAndByTheWholeName)
{
    const core::string text("common\n#ifdef VERTEX_EXTRA\nnot the vertex block\n#endif\n"
                            "#ifdef VERTEX\n#if FOO\ninner\n#endif\nafter\n#endif\ntail\n");
    core::string remainder;
    const core::string block = ExtractShaderStageBlock("VERTEX", text, remainder);
    EXPECT_EQ(std::string(block.c_str()), "#if FOO\ninner\n#endif\nafter\n");
    EXPECT_EQ(std::string(remainder.c_str()),
              "common\n#ifdef VERTEX_EXTRA\nnot the vertex block\n#endif\ntail\n");
    const core::string none = ExtractShaderStageBlock("HULL", text, remainder);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(std::string(remainder.c_str()), std::string(text.c_str()));
}

TEST(GLSLStageTexts, TheHeaderEndFollowsDirectivesAndComments)
{
    const char text[] =
        "  // note\n#version 300 es /* a\nlong comment */\n/* more */\n#extension X : enable\nint a;";
    EXPECT_STREQ(FindGLSLHeaderEnd(text), "int a;");
    EXPECT_STREQ(FindGLSLHeaderEnd(""), "");
    core::string output;
    InsertAdrenoDefine(core::string("#version 100\nvoid main(){}"), output);
    EXPECT_EQ(std::string(output.c_str()), "#version 100\n#define MOXEL_ADRENO_ES3 1\nvoid main(){}");
}

TEST(GLSLStageTexts, VertexTexturesWithoutVertexTextureFetchAreRefusedEvenInAComment)
{
    LogCapture log;
    core::string prepared;
    EXPECT_FALSE(PrepareVertexStageText(core::string("// uses texture2D\nvoid main() {}"),
                                        MakeCaps(kESNvidiaWithoutVertexTextures), prepared));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "GLES20: vprog textures are used, but not supported.\n");
    EXPECT_TRUE(PrepareVertexStageText(core::string("// uses texture2D\nvoid main() {}"),
                                       MakeCaps(kESHighPrecision), prepared));
}

TEST(GLSLStageTexts, OnlyTheExternalImageExtensionLineIsEmptied)
{
    const GraphicsCapsGLES caps = MakeCaps(kESNvidiaWithoutVertexTextures);
    core::string prepared;
    ASSERT_TRUE(PrepareVertexStageText(
        core::string("#version 100\n#extension GL_OES_EGL_image_external : enable\nvoid main() {}"), caps,
        prepared));
    EXPECT_EQ(std::string(prepared.c_str()), "#version 100\n\nvoid main() {}");
    // The name on a line that is no extension directive leaves every other extension line alone.
    const char kept[] = "#version 100\n#extension GL_EXT_draw_buffers : enable\n"
                        "#ifdef GL_OES_EGL_image_external\n#endif\nvoid main() {}";
    ASSERT_TRUE(PrepareVertexStageText(core::string(kept), caps, prepared));
    EXPECT_EQ(std::string(prepared.c_str()), kept);
    // Elsewhere the line stays.
    const char other[] = "#version 100\n#extension GL_OES_EGL_image_external : enable\nvoid main() {}";
    ASSERT_TRUE(PrepareVertexStageText(core::string(other), MakeCaps(kESHighPrecision), prepared));
    EXPECT_EQ(std::string(prepared.c_str()), other);
}

TEST(GLSLStageTexts, ShortESTextsGetTheVersionLine)
{
    core::string prepared;
    ASSERT_TRUE(PrepareVertexStageText(core::string("void x"), MakeCaps(kESHighPrecision), prepared));
    EXPECT_EQ(std::string(prepared.c_str()), "#version 100\nvoid x");
    ASSERT_TRUE(PrepareVertexStageText(core::string(""), MakeCaps(kESHighPrecision), prepared));
    EXPECT_EQ(std::string(prepared.c_str()), "#version 100\n");
    ASSERT_TRUE(PrepareVertexStageText(core::string(""), MakeCaps(kDesktop), prepared));
    EXPECT_TRUE(prepared.empty());
}
} // namespace
