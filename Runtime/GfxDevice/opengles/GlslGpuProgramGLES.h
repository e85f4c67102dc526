#pragma once
// GlslGpuProgramGLES: one shader variant as a GL program. It is built once from the combined GLSL
// text: the stage texts are cut and adapted (GLSLStageTexts.h), compiled, linked with the vertex
// attributes at fixed locations (GLESAttributeNames.h), and reflected into the program's
// parameters, whose constant buffers get their storage in the device's store. A program that
// fails any step is unsupported and is never bound. Binding it applies a parameter value block
// (ParameterBlob.h): uniform values (only changed ones reach GL), constant buffers, textures and
// samplers. Made, bound and destroyed on the thread that owns the device's context.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

class GfxDeviceGLES;
struct GLSLStageTexts;

// Where the program keeps its shader names.
enum GlslProgramShaderSlot : int
{
    kGlslSlotUnused = 0,
    kGlslSlotVertex = 1,
    kGlslSlotFragment = 2,
    kGlslSlotGeometry = 3,
    kGlslSlotHull = 4,
    kGlslSlotDomain = 5,
    kGlslSlotCount = 6,
};

// The patch size of a program with a domain stage and no hull stage, which has no output vertex
// count of its own to read: GL's default patch size.
constexpr int kDefaultPatchVertices = 3;

class GlslGpuProgramGLES : public GpuProgram
{
public:
    // An empty source gives a supported program without a GL program, which binds nothing.
    GlslGpuProgramGLES(GfxDeviceGLES& device, int programType, const char* source, std::size_t length,
                       CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    // Binds the program and applies the block of its parameters. A block that names a parameter
    // the list lacks, or whose record runs past its end, is reported and applied no further.
    void ApplyGpuProgram(const GpuProgramParameters& parameters, const std::uint8_t* block, std::size_t size);

    // 0 until linked, 0xFFFFFFFF after a failed link.
    GLuint GetProgram() const { return m_Program; }
    GLuint GetShader(GlslProgramShaderSlot slot) const { return m_Shaders[slot]; }
    bool UsesTessellation() const { return m_HasHull || m_HasDomain; }
    int GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int GetPatchVertices() const { return m_PatchVertices; }
    std::uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    const GpuProgramValueCache& GetValueCache() const { return m_ValueCache; }

private:
    bool Create(const char* source, std::size_t length, std::uint32_t& channelMask);
    bool CompileAndLink(const GLSLStageTexts& stages, std::uint32_t& channelMask);
    bool ReadLinkedFacts(const GLSLStageTexts& stages);
    void InitParameters(GpuProgramParameters& parameters);
    void BindForDrawing(std::uint32_t clipDistanceMask);

    GfxDeviceGLES& m_Device;
    GpuProgramValueCache m_ValueCache;
    GLuint m_Shaders[kGlslSlotCount] = {};
    bool m_HasGeometry = false;
    bool m_HasHull = false;
    bool m_HasDomain = false;
    GLuint m_Program = 0;
    int m_GeometryInputTopology = 0;
    int m_PatchVertices = kDefaultPatchVertices;
    std::uint32_t m_ClipDistanceMask = 0;
};

// Binds the table's attribute names found in the vertex text to locations 0, 1, 2 ... in table
// order and gives the mask of their channels. False, reported, when there are more than the
// driver's vertex attributes; mask is then not written.
bool BindVertexAttributes(CallLayerGLES& layer, const char* vertexText, GLuint program, std::uint32_t& mask);

// The program factory the OpenGL device installs: a program of the real device, or null when the
// real device is not an OpenGL one.
GpuProgram* CreateGlslGpuProgramGLES(int programType, const char* source, CreateGpuProgramOutput& output);
