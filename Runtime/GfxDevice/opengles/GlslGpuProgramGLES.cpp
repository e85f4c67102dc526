#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ParameterBlockReader.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"
#include "Runtime/GfxDevice/opengles/GLESAttributeNames.h"
#include "Runtime/GfxDevice/opengles/GLSLProgramReflection.h"
#include "Runtime/GfxDevice/opengles/GLSLStageTexts.h"
#include "Runtime/GfxDevice/opengles/GLSLUniformSetters.h"
#include "Runtime/GfxDevice/opengles/GLShaderFeatures.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint16_t kValueListEnd = 0xFFFF;
constexpr int kProgramStage = kShaderStageVertex;

bool IsObjectName(GLuint name)
{
    return name != 0 && name != kInvalidGLName;
}

const char* ShaderNameOf(const CreateGpuProgramOutput& output)
{
    return output.shaderName != nullptr ? output.shaderName : "<unknown>";
}

// The engine topology of a geometry shader's input primitive; -1 for one the device cannot feed.
int TopologyOfGeometryInput(GLint input)
{
    switch (input)
    {
    case GL_POINTS:
        return kPrimitivePoints;
    case GL_LINES:
        return kPrimitiveLines;
    case GL_LINE_STRIP:
        return kPrimitiveLineStrip;
    case GL_TRIANGLES:
        return kPrimitiveTriangles;
    case GL_TRIANGLE_STRIP:
        return kPrimitiveTriangleStrip;
    default:
        return -1;
    }
}

std::size_t ElementBytes(const ValueParameter& parameter)
{
    if ((parameter.flags & kValueParamMatrix) != 0)
        return 64;
    return parameter.columnCount == 1 ? 4 : 16;
}

// One list's records: each goes to the setter of its parameter's kind.
void ApplyValueRecords(ParameterBlockReader& reader, const dynamic_array<ValueParameter>& values,
                       UniformUploadContext& context)
{
    for (;;)
    {
        std::uint16_t index = 0;
        std::uint16_t count = 0;
        if (!reader.Read(index) || !reader.Read(count))
            return;
        if (index == kValueListEnd)
            return;
        if (index >= values.size())
        {
            reader.Fail();
            return;
        }
        const ValueParameter& parameter = values[index];
        const std::uint8_t* data = reader.Take(std::size_t{count} * ElementBytes(parameter));
        if (data == nullptr)
            return;
        const float* floats = reinterpret_cast<const float*>(data);
        if ((parameter.flags & kValueParamMatrix) != 0)
            SetMatrixUniform(context, parameter, floats, count);
        else if (parameter.columnCount == 1)
            SetScalarUniform(context, parameter, index, floats, count);
        else
            SetVectorUniform(context, parameter, index, floats, count);
    }
}

template <typename Binding>
const Binding* ReadBindingSection(ParameterBlockReader& reader, std::uint32_t& count)
{
    if (!reader.Read(count))
        return nullptr;
    const std::uint8_t* entries = reader.Take(std::size_t{count} * sizeof(Binding));
    return reinterpret_cast<const Binding*>(entries);
}
} // namespace

GlslGpuProgramGLES::GlslGpuProgramGLES(GfxDeviceGLES& device, int /*programType*/, const char* source,
                                       std::size_t length, CreateGpuProgramOutput& output)
    : m_Device(device)
{
    m_Kind = kGpuProgramKindGLSL;
    if (source == nullptr || length == 0)
        return;
    SetNotSupported(true);
    output.channelMask = 0xFFFFFFFFu;
    std::uint32_t channelMask = 0;
    if (!Create(source, length, channelMask))
    {
        LogPrintf("Note: Creation of internal variant of shader '%s' failed.\n", ShaderNameOf(output));
        return;
    }
    output.channelMask = channelMask;
    GpuProgramParameters* parameters = CreateGpuProgramParameters(output);
    if (parameters == nullptr)
        return;
    InitParameters(*parameters);
    InitParameterValueCache(m_ValueCache, *parameters);
    const int textureUnits = m_Device.GetApi().GetGraphicsCapabilities().textureUnitLimit;
    if (parameters->GetTextureParams().size() > static_cast<std::size_t>(textureUnits))
    {
        LogPrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                  ShaderNameOf(output));
        return;
    }
    SetNotSupported(false);
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    CallLayerGLES& layer = m_Device.GetApi();
    for (GLuint& shader : m_Shaders)
        layer.DeleteShader(shader);
    layer.DeleteProgram(m_Program);
}

bool GlslGpuProgramGLES::Create(const char* source, std::size_t length, std::uint32_t& channelMask)
{
    CallLayerGLES& layer = m_Device.GetApi();
    GLSLStageTexts stages;
    BuildGLSLStageTexts(source, length, layer.GetCapabilities(), stages);
    m_ClipDistanceMask = stages.clipDistanceMask;
    return CompileAndLink(stages, channelMask);
}

bool GlslGpuProgramGLES::CompileAndLink(const GLSLStageTexts& stages, std::uint32_t& channelMask)
{
    CallLayerGLES& layer = m_Device.GetApi();
    const std::uint32_t features = layer.GetGraphicsCapabilities().shaderFeatureBits;
    const bool hasGeometry = !stages.texts[kGLSLTextGeometry].empty();
    const bool hasTessellation = !stages.texts[kGLSLTextHull].empty() || !stages.texts[kGLSLTextDomain].empty();
    if ((hasGeometry && (features & kGLFeatureGeometryShaders) == 0) ||
        (hasTessellation && (features & kGLFeatureTessellation) == 0))
        return false;

    GLuint compiled[5] = {};
    const bool allCompiled = CompileGLSLStages(layer, stages, compiled);
    m_Shaders[kGlslSlotVertex] = compiled[kGLShaderVertex];
    m_Shaders[kGlslSlotFragment] = compiled[kGLShaderFragment];
    m_Shaders[kGlslSlotGeometry] = compiled[kGLShaderGeometry];
    m_Shaders[kGlslSlotHull] = compiled[kGLShaderTessControl];
    m_Shaders[kGlslSlotDomain] = compiled[kGLShaderTessEvaluation];
    if (!allCompiled)
        return false;

    m_Program = layer.CreateProgram(m_Shaders[kGlslSlotVertex], m_Shaders[kGlslSlotHull], m_Shaders[kGlslSlotDomain],
                                    m_Shaders[kGlslSlotGeometry], m_Shaders[kGlslSlotFragment]);
    // A program whose attributes cannot all have a location would draw with some of them missing.
    if (!BindVertexAttributes(layer, stages.texts[kGLSLTextVertex].c_str(), m_Program, channelMask))
    {
        layer.DeleteProgram(m_Program);
        return false;
    }
    layer.LinkProgram(m_Program);
    if (!layer.CheckProgram(m_Program))
        return false;
    return ReadLinkedFacts(stages);
}

bool GlslGpuProgramGLES::ReadLinkedFacts(const GLSLStageTexts& stages)
{
    CallLayerGLES& layer = m_Device.GetApi();
    m_HasHull = !stages.texts[kGLSLTextHull].empty();
    m_HasDomain = !stages.texts[kGLSLTextDomain].empty();
    m_HasGeometry = !stages.texts[kGLSLTextGeometry].empty();
    if (m_HasHull)
    {
        GLint vertices = kDefaultPatchVertices;
        layer.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertices = vertices;
    }
    if (m_HasGeometry)
    {
        GLint input = 0;
        layer.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
        m_GeometryInputTopology = TopologyOfGeometryInput(input);
        if (m_GeometryInputTopology < 0)
        {
            ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
            m_GeometryInputTopology = 0;
            layer.DeleteProgram(m_Program);
            return false;
        }
    }
    return true;
}

void GlslGpuProgramGLES::InitParameters(GpuProgramParameters& parameters)
{
    if (!IsObjectName(m_Program))
        return;
    BindForDrawing(0);
    FillParamsFromGLSLProgram(m_Device.GetApi(), m_Program, parameters, nullptr);
    for (const ConstantBufferInfo& buffer : parameters.GetConstantBuffers())
        m_Device.UpdateConstantBuffer(buffer.nameID, buffer.size, nullptr);
}

void GlslGpuProgramGLES::BindForDrawing(std::uint32_t clipDistanceMask)
{
    m_Device.BindProgram(m_Program, UsesTessellation(), m_PatchVertices, clipDistanceMask);
}

void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& parameters, const std::uint8_t* block,
                                         std::size_t size)
{
    // A failed program has no name GL would accept.
    if (!IsObjectName(m_Program) || !IsSupported())
        return;
    BindForDrawing(m_ClipDistanceMask);
    ConstantBufferStore& store = m_Device.GetConstantBufferStore();
    store.ResetBindPoints();
    if (block == nullptr)
        return;

    ParameterBlockReader reader(block, size, "GLSL program");
    UniformUploadContext context{m_Device.GetApi(), store, m_ValueCache};
    ApplyValueRecords(reader, parameters.GetValueParams(), context);
    context.firstCacheEntry = parameters.GetValueParams().size();
    for (const ConstantBufferInfo& buffer : parameters.GetConstantBuffers())
    {
        context.constantBufferSlot = store.FindAndBind(buffer.nameID, buffer.bindIndex, buffer.size);
        ApplyValueRecords(reader, buffer.values, context);
        context.firstCacheEntry += buffer.values.size();
    }

    std::uint32_t textureCount = 0;
    const TextureBinding* textures = ReadBindingSection<TextureBinding>(reader, textureCount);
    if (reader.Failed())
        return;
    if (textureCount != 0)
        m_Device.SetTextures(kProgramStage, static_cast<int>(textureCount), textures);

    // Buffer records: the GL device makes no compute buffers yet, so none can be bound here; the
    // section is read through to reach the samplers.
    for (;;)
    {
        std::int32_t index = 0;
        if (!reader.Read(index) || index == -1)
            break;
        std::uint32_t handle = 0;
        if (!reader.Read(handle))
            break;
        if (index < 0 || static_cast<std::size_t>(index) >= parameters.GetBufferParams().size())
        {
            reader.Fail();
            break;
        }
    }
    std::uint32_t samplerCount = 0;
    const SamplerBinding* samplers = ReadBindingSection<SamplerBinding>(reader, samplerCount);
    if (!reader.Failed() && samplerCount != 0)
        m_Device.SetSamplers(kProgramStage, static_cast<int>(samplerCount), samplers);
}

bool BindVertexAttributes(CallLayerGLES& layer, const char* vertexText, GLuint program, std::uint32_t& mask)
{
    dynamic_array<GLSLAttributeBinding> bindings(kMemGfxDevice);
    std::uint32_t channels = 0;
    const bool fits =
        AssignGLSLAttributeLocations(vertexText, layer.GetCapabilities().glMaxVertexAttributes, bindings, channels);
    for (const GLSLAttributeBinding& binding : bindings)
        layer.gl.glBindAttribLocation(program, static_cast<GLuint>(binding.location), binding.name);
    if (fits)
        mask = channels;
    return fits;
}

GpuProgram* CreateGlslGpuProgramGLES(int programType, const char* source, CreateGpuProgramOutput& output)
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr || !IsOpenGLRenderer(device->GetRenderer()))
        return nullptr;
    return MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *static_cast<GfxDeviceGLES*>(device), programType, source,
                     source != nullptr ? std::strlen(source) : 0, output);
}
