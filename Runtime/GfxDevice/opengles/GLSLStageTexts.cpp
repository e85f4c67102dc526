#include "Runtime/GfxDevice/opengles/GLSLStageTexts.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderStageBlocks.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextUtilities.h"

namespace
{
const char kAdrenoDefine[] = "#define MOXEL_ADRENO_ES3 1\n";
const char kClipDistancePrefix[] = "HLSLcc_ClipDistances_";
const char kExternalImageExtension[] = "GL_OES_EGL_image_external";

bool Contains(const core::string& text, const char* what)
{
    return text.find(what) != core::string::npos;
}

size_t HeaderEndOffset(const core::string& text)
{
    return static_cast<size_t>(FindGLSLHeaderEnd(text.c_str()) - text.c_str());
}

bool IsESLevel(const GraphicsCapsGLES& caps)
{
    return IsGLESContextLevel(caps.glContextLevel);
}

void AddVersionWhereMissing(core::string& text, const GraphicsCapsGLES& caps)
{
    if (IsESLevel(caps) && !Contains(text, "#version"))
        text.insert(0, "#version 100\n");
}

// Empties the "#extension" line that names the external-image extension, keeping its line feed.
// Only that line goes: another extension the shader needs must stay.
void RemoveExternalImageExtensionLine(core::string& text)
{
    for (size_t at = text.find(kExternalImageExtension); at != core::string::npos;
         at = text.find(kExternalImageExtension, at + 1))
    {
        const size_t lineFeed = text.rfind("\n", at);
        size_t lineStart = lineFeed == core::string::npos ? 0 : lineFeed + 1;
        while (lineStart < at && (text[lineStart] == ' ' || text[lineStart] == '\t'))
            ++lineStart;
        if (std::strncmp(text.c_str() + lineStart, "#extension", 10) != 0)
            continue;
        const size_t lineEnd = text.find('\n', at);
        text.erase(lineStart, (lineEnd == core::string::npos ? text.size() : lineEnd) - lineStart);
        return;
    }
}
} // namespace

const char* FindGLSLHeaderEnd(const char* text)
{
    const char* p = text;
    for (;;)
    {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
            ++p;
        else if (p[0] == '/' && p[1] == '/')
        {
            while (*p != '\0' && *p != '\n')
                ++p;
        }
        else if (p[0] == '/' && p[1] == '*')
        {
            const char* end = std::strstr(p + 2, "*/");
            p = end != nullptr ? end + 2 : p + std::strlen(p);
        }
        else if (*p == '#')
        {
            while (*p != '\0' && *p != '\n')
            {
                if (p[0] == '/' && p[1] == '*')
                {
                    const char* end = std::strstr(p + 2, "*/");
                    p = end != nullptr ? end + 2 : p + std::strlen(p);
                }
                else
                    ++p;
            }
        }
        else
            return p;
    }
}

void InsertAdrenoDefine(const core::string& text, core::string& output)
{
    const size_t at = HeaderEndOffset(text);
    output = text.substr(0, at);
    output += kAdrenoDefine;
    output.append(text.c_str() + at, text.size() - at);
}

void BuildGLSLStageTexts(const char* source, std::size_t length, const GraphicsCapsGLES& caps,
                         GLSLStageTexts& stages)
{
    core::string remainder(source, length);
    core::string rest;
    const core::string vertex = ExtractShaderStageBlock("VERTEX", remainder, rest);
    const core::string fragment = ExtractShaderStageBlock("FRAGMENT", rest, remainder);
    const core::string geometry = ExtractShaderStageBlock("GEOMETRY", remainder, rest);
    const core::string domain = ExtractShaderStageBlock("DOMAIN", rest, remainder);
    const core::string hull = ExtractShaderStageBlock("HULL", remainder, rest);
    const core::string& common = rest;

    const auto withCommon = [&common](const core::string& block)
    {
        core::string text = common;
        text += block;
        return text;
    };
    const auto optionalStage = [&](const core::string& block)
    { return block.size() > 2 ? withCommon(block) : block; };
    const core::string trimmed(" \n\t");
    stages.texts[kGLSLTextVertex] = Trim(withCommon(vertex), trimmed);
    stages.texts[kGLSLTextFragment] = Trim(withCommon(fragment), trimmed);
    stages.texts[kGLSLTextHull] = Trim(optionalStage(hull), trimmed);
    stages.texts[kGLSLTextDomain] = Trim(optionalStage(domain), trimmed);
    stages.texts[kGLSLTextGeometry] = Trim(optionalStage(geometry), trimmed);

    stages.clipDistanceMask = 0;
    const core::string& vertexText = stages.texts[kGLSLTextVertex];
    if (!caps.glHasClipCullDistance || vertexText.size() <= 20)
        return;
    const size_t prefixLength = sizeof(kClipDistancePrefix) - 1;
    for (size_t at = vertexText.find(kClipDistancePrefix); at != core::string::npos;
         at = vertexText.find(kClipDistancePrefix, at + prefixLength))
        stages.clipDistanceMask |=
            static_cast<std::uint32_t>(std::atoi(vertexText.c_str() + at + prefixLength));
}

bool PrepareVertexStageText(const core::string& text, const GraphicsCapsGLES& caps, core::string& prepared)
{
    prepared = text;
    AddVersionWhereMissing(prepared, caps);
    if (!caps.glHasVertexTextureFetch && (Contains(prepared, "texture2D") || Contains(prepared, "tex2D")))
    {
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
        prepared.clear();
        return false;
    }
    if (caps.glIsAdreno)
    {
        core::string withDefine;
        InsertAdrenoDefine(prepared, withDefine);
        prepared = withDefine;
    }
    if (!caps.glHasVertexTextureFetch && caps.glIsNvidia && prepared.size() > 24 &&
        Contains(prepared, kExternalImageExtension))
        RemoveExternalImageExtensionLine(prepared);
    return true;
}

void PrepareFragmentStageText(const core::string& text, const GraphicsCapsGLES& caps, core::string& prepared)
{
    prepared = text;
    AddVersionWhereMissing(prepared, caps);
    if (IsESLevel(caps) && !Contains(prepared, "precision highp float") &&
        !Contains(prepared, "precision mediump float"))
    {
        const size_t at = HeaderEndOffset(prepared);
        prepared.insert(at, caps.glHasHighPrecisionFragment ? "precision highp float;\n"
                                                            : "precision mediump float;\n");
    }
    if (caps.glIsAdreno)
    {
        core::string withDefine;
        InsertAdrenoDefine(prepared, withDefine);
        prepared = withDefine;
    }
}

GLuint CompileFragmentShaderGLES(CallLayerGLES& layer, const core::string& fragment)
{
    return layer.CompileShader(kGLShaderFragment, fragment.c_str());
}

bool CompileGLSLStages(CallLayerGLES& layer, const GLSLStageTexts& stages, GLuint shaders[5])
{
    const GraphicsCapsGLES& caps = layer.GetCapabilities();
    for (int stage = 0; stage < 5; ++stage)
        shaders[stage] = 0;
    bool compiled = true;
    const auto check = [&](GLShaderStage stage, GLuint shader)
    {
        shaders[stage] = shader;
        if (!layer.CheckShader(shaders[stage]))
            compiled = false;
    };

    core::string vertex = stages.texts[kGLSLTextVertex];
    if (IsESLevel(caps) && vertex.empty())
        vertex = "#version 100\n";
    if (!vertex.empty())
    {
        core::string prepared;
        if (PrepareVertexStageText(vertex, caps, prepared))
            check(kGLShaderVertex, layer.CompileShader(kGLShaderVertex, prepared.c_str()));
    }
    core::string fragment = stages.texts[kGLSLTextFragment];
    if (IsESLevel(caps) && fragment.empty())
        fragment = "#version 100\n";
    if (!fragment.empty())
    {
        core::string prepared;
        PrepareFragmentStageText(fragment, caps, prepared);
        check(kGLShaderFragment, CompileFragmentShaderGLES(layer, prepared));
    }
    const struct
    {
        GLSLStageTextIndex text;
        GLShaderStage stage;
    } others[] = {{kGLSLTextHull, kGLShaderTessControl},
                  {kGLSLTextDomain, kGLShaderTessEvaluation},
                  {kGLSLTextGeometry, kGLShaderGeometry}};
    for (const auto& other : others)
    {
        if (!stages.texts[other.text].empty())
            check(other.stage, layer.CompileShader(other.stage, stages.texts[other.text].c_str()));
    }
    return compiled;
}
