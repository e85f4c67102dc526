#pragma once
// The stage texts of a combined GLSL text (shared text, then "#ifdef VERTEX", FRAGMENT, GEOMETRY,
// HULL and DOMAIN blocks): one complete source per stage, and the clip distances the vertex stage
// declares through "HLSLcc_ClipDistances_<n>" names. Before compiling, the vertex and fragment texts
// are adapted to the context level and the GPU: "#version 100" where an ES text has no version, a
// default float precision for ES fragment texts, a define for Adreno GPUs, and no external-image
// extension line in vertex texts on NVIDIA GPUs without vertex texture fetch. Insertions land at the
// header end, after the leading directives and comments. Used on the thread that owns the context.

#include <cstdint>

#include <GL/glcorearb.h>

#include "Runtime/Core/Containers/String.h"

struct CallLayerGLES;
struct GraphicsCapsGLES;

// The order the stage texts are kept in.
enum GLSLStageTextIndex : int
{
    kGLSLTextVertex = 0,
    kGLSLTextFragment = 1,
    kGLSLTextGeometry = 2,
    kGLSLTextHull = 3,
    kGLSLTextDomain = 4,
    kGLSLTextCount = 5,
};

struct GLSLStageTexts
{
    // An empty text means the stage is absent.
    core::string texts[kGLSLTextCount];
    // Bit i: the vertex stage writes clip distance i.
    std::uint32_t clipDistanceMask = 0;
};

// The first character of code: white space, "//" comments, "#" lines (a "/*" on such a line is
// skipped to its "*/") and block comments are passed over, repeatedly.
const char* FindGLSLHeaderEnd(const char* text);

// The text with "#define MOXEL_ADRENO_ES3 1\n" at its header end.
void InsertAdrenoDefine(const core::string& text, core::string& output);

// Cuts the combined text into its stages: vertex and fragment are the shared text followed by their
// block; geometry, hull and domain only when their block has more than two characters. Each is
// trimmed of blanks, line feeds and tabs. The clip-distance mask is read only where the context has
// clip distances.
void BuildGLSLStageTexts(const char* source, std::size_t length, const GraphicsCapsGLES& caps,
                         GLSLStageTexts& stages);

// The vertex text as it is compiled. False, reported, when it samples textures on a GPU without vertex
// texture fetch: the vertex stage is then not built.
bool PrepareVertexStageText(const core::string& text, const GraphicsCapsGLES& caps, core::string& prepared);
// The fragment text as it is compiled.
void PrepareFragmentStageText(const core::string& text, const GraphicsCapsGLES& caps, core::string& prepared);

// Compiles the prepared fragment text; the caller checks the shader.
GLuint CompileFragmentShaderGLES(CallLayerGLES& layer, const core::string& fragment);

// Compiles every present stage (vertex and fragment prepared as above, the others as they are) and
// checks each: shaders get the names in GLShaderStage order (vertex, hull, domain, geometry,
// fragment), 0 for an absent stage or a refused vertex stage, 0xFFFFFFFF for one that failed. False
// when any stage failed to compile.
bool CompileGLSLStages(CallLayerGLES& layer, const GLSLStageTexts& stages, GLuint shaders[5]);
