#include "Runtime/GfxDevice/opengles/GLSLProgramReflection.h"

#include <cstring>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLShaderFeatures.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr GLsizei kNameBufferSize = 1024;
constexpr int kTextureBufferDimension = 7;
constexpr std::uint32_t kTextureBufferBindingBit = 0x80000000u;
constexpr std::int32_t kBufferImageUnitBit = 0x40000000;

constexpr char kMatrixPrefix[] = "hlslcc_mtx";
constexpr std::size_t kMatrixPrefixLength = sizeof(kMatrixPrefix) - 1;
// The prefix and "<rows>x<columns>"; the property name follows.
constexpr std::size_t kMatrixNameStart = 13;
constexpr char kComparisonPrefix[] = "hlslcc_zcmp";
constexpr std::size_t kComparisonPrefixLength = sizeof(kComparisonPrefix) - 1;
constexpr char kCounterSuffix[] = "_counter";
constexpr std::size_t kCounterSuffixLength = sizeof(kCounterSuffix) - 1;
constexpr char kInstancingPrefix[] = "MoxelInstancing";

struct ValueType
{
    GLenum type;
    int dataType;
    int rows;
    int columns;
};

constexpr ValueType kValueTypes[] = {
    {GL_FLOAT, kShaderParamFloat, 1, 1},
    {GL_FLOAT_VEC2, kShaderParamFloat, 1, 2},
    {GL_FLOAT_VEC3, kShaderParamFloat, 1, 3},
    {GL_FLOAT_VEC4, kShaderParamFloat, 1, 4},
    {GL_INT, kShaderParamInt, 1, 1},
    {GL_INT_VEC2, kShaderParamInt, 1, 2},
    {GL_INT_VEC3, kShaderParamInt, 1, 3},
    {GL_INT_VEC4, kShaderParamInt, 1, 4},
    {GL_BOOL, kShaderParamBool, 1, 1},
    {GL_BOOL_VEC2, kShaderParamBool, 1, 2},
    {GL_BOOL_VEC3, kShaderParamBool, 1, 3},
    {GL_BOOL_VEC4, kShaderParamBool, 1, 4},
    {GL_UNSIGNED_INT, kShaderParamUInt, 1, 1},
    {GL_UNSIGNED_INT_VEC2, kShaderParamUInt, 1, 2},
    {GL_UNSIGNED_INT_VEC3, kShaderParamUInt, 1, 3},
    {GL_UNSIGNED_INT_VEC4, kShaderParamUInt, 1, 4},
    // GL's MATcxr has c columns and r rows.
    {GL_FLOAT_MAT2, kShaderParamFloat, 2, 2},
    {GL_FLOAT_MAT2x3, kShaderParamFloat, 3, 2},
    {GL_FLOAT_MAT2x4, kShaderParamFloat, 4, 2},
    {GL_FLOAT_MAT3x2, kShaderParamFloat, 2, 3},
    {GL_FLOAT_MAT3, kShaderParamFloat, 3, 3},
    {GL_FLOAT_MAT3x4, kShaderParamFloat, 4, 3},
    {GL_FLOAT_MAT4x2, kShaderParamFloat, 2, 4},
    {GL_FLOAT_MAT4x3, kShaderParamFloat, 3, 4},
    {GL_FLOAT_MAT4, kShaderParamFloat, 4, 4},
};

// Indexed by (columns - 2) * 3 + (rows - 2).
constexpr GLenum kMatrixTypes[9] = {GL_FLOAT_MAT2,   GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4, GL_FLOAT_MAT3x2, GL_FLOAT_MAT3,
                                    GL_FLOAT_MAT3x4, GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4};

constexpr GLenum kImageTypes[] = {
    GL_IMAGE_2D,           GL_IMAGE_3D,           GL_IMAGE_CUBE,           GL_IMAGE_BUFFER,
    GL_IMAGE_2D_ARRAY,     GL_INT_IMAGE_2D,       GL_INT_IMAGE_3D,         GL_INT_IMAGE_CUBE,
    GL_INT_IMAGE_BUFFER,   GL_INT_IMAGE_2D_ARRAY, GL_UNSIGNED_INT_IMAGE_2D, GL_UNSIGNED_INT_IMAGE_3D,
    GL_UNSIGNED_INT_IMAGE_CUBE, GL_UNSIGNED_INT_IMAGE_BUFFER, GL_UNSIGNED_INT_IMAGE_2D_ARRAY,
};

const ValueType* FindValueType(GLenum type)
{
    for (const ValueType& value : kValueTypes)
        if (value.type == type)
            return &value;
    return nullptr;
}

bool IsImageType(GLenum type)
{
    for (GLenum image : kImageTypes)
        if (image == type)
            return true;
    return false;
}

bool IsBufferImageType(GLenum type)
{
    return type == GL_IMAGE_BUFFER || type == GL_INT_IMAGE_BUFFER || type == GL_UNSIGNED_INT_IMAGE_BUFFER;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const core::string& text, const char* suffix)
{
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && std::strcmp(text.c_str() + text.size() - length, suffix) == 0;
}

bool IsDigitBetween2And4(char c)
{
    return c >= '2' && c <= '4';
}

// An atomic counter named after the storage block whose hidden counter it is.
struct CounterEntry
{
    core::string name;
    GLint binding;
    GLint offset;
};

struct StorageSlot
{
    core::string name; // empty: no block has this binding
    GLint binding = 0;
    GLint counterBinding = -1;
    GLint counterOffset = -1;
};

class ProgramReflector
{
public:
    ProgramReflector(CallLayerGLES& layer, GLuint program, GpuProgramParameters& parameters, PropertyNameSet* names)
        : gl(layer.gl), m_Program(program), m_Parameters(parameters), m_Names(names)
    {
        const GraphicsCaps& caps = layer.GetGraphicsCapabilities();
        m_HasUniformBuffers = caps.gles.glHasUniformBuffers && gl.glGetActiveUniformBlockiv != nullptr;
        m_HasCompute = (caps.shaderFeatureBits & kGLFeatureCompute) != 0 && gl.glGetProgramResourceiv != nullptr &&
                       gl.glGetProgramInterfaceiv != nullptr;
    }

    void Run()
    {
        if (m_HasUniformBuffers)
            ReflectUniformBlocks();
        if (m_HasCompute)
            ReflectAtomicCounterBuffers();
        ReflectUniforms();
        if (m_HasCompute)
            ReflectStorageBlocks();
        m_Parameters.FinishSetup();
    }

private:
    void ReflectUniformBlocks()
    {
        GLint count = 0;
        gl.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            gl.glGetActiveUniformBlockName(m_Program, static_cast<GLuint>(i), kNameBufferSize, &length, m_Name);
            GLint size = 0;
            gl.glGetActiveUniformBlockiv(m_Program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            const int kind = StartsWith(m_Name, kInstancingPrefix) ? kConstantBufferInstancing : kConstantBufferOrdinary;
            gl.glUniformBlockBinding(m_Program, static_cast<GLuint>(i), static_cast<GLuint>(i));
            m_Parameters.AddConstantBuffer(m_Name, size, i, kind);
        }
    }

    void ReflectAtomicCounterBuffers()
    {
        GLint count = 0;
        gl.glGetProgramInterfaceiv(m_Program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        if (count <= 0)
            return;
        m_Parameters.atomicCounterBindings.clear();
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            gl.glGetProgramResourceiv(m_Program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 1, &property, 1,
                                      nullptr, &binding);
            m_Parameters.atomicCounterBindings.push_back(static_cast<std::uint32_t>(binding));
        }
    }

    void ReflectUniforms()
    {
        GLint count = 0;
        gl.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i)
            ReflectUniform(static_cast<GLuint>(i));
    }

    void ReflectUniform(GLuint index)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(m_Program, index, kNameBufferSize, &length, &arraySize, &type, m_Name);
        if (StartsWith(m_Name, "gl_"))
            return;
        GLint blockIndex = -1;
        GLint location = gl.glGetUniformLocation(m_Program, m_Name);
        if (location == -1 && m_HasUniformBuffers)
        {
            gl.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_OFFSET, &location);
            gl.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            if (blockIndex < 0 && m_HasCompute)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                gl.glGetProgramResourceiv(m_Program, GL_UNIFORM, index, 1, &property, 1, nullptr, &blockIndex);
            }
        }

        core::string name(m_Name);
        std::uint8_t flags = kValueParamMatrix;
        if (StartsWith(m_Name, kMatrixPrefix) && name.size() > kMatrixNameStart)
        {
            const char rows = m_Name[kMatrixPrefixLength];
            const char columns = m_Name[kMatrixPrefixLength + 2];
            if (IsDigitBetween2And4(rows) && IsDigitBetween2And4(columns))
            {
                type = kMatrixTypes[(columns - '2') * 3 + (rows - '2')];
                arraySize /= columns - '0';
            }
            // A name without the row and column digits keeps its size: there is nothing to divide by.
            name.erase(0, kMatrixNameStart);
            flags = kValueParamMatrix | kValueParamMatrixAsVectorArray;
            if (arraySize == 1 && EndsWith(name, "[0]"))
                name.resize(name.size() - 3);
        }

        const bool isArray = arraySize > 1 || EndsWith(name, "[0]");
        if (!isArray)
        {
            arraySize = 0;
            if (const char* stripped = StripComparisonSamplerPrefix(name.c_str()))
                name = core::string(stripped);
        }
        else if (!EndsWith(name, "[0]"))
        {
            ErrorString(FormatString("GLSL: unsupported array parameter '%s'", name.c_str()).c_str());
            return;
        }
        else
            name.resize(name.size() - 3);

        AddUniform(name, type, location, arraySize, blockIndex, flags);
    }

    void AddUniform(const core::string& name, GLenum type, GLint location, GLint arraySize, GLint blockIndex,
                    std::uint8_t flags)
    {
        if (const ValueType* value = FindValueType(type))
        {
            if (value->rows == 1)
                m_Parameters.AddValueParam(name.c_str(), location, arraySize, value->dataType, value->columns,
                                           blockIndex, m_Names);
            else
                m_Parameters.AddMatrixParam(name.c_str(), location, arraySize, value->dataType, value->rows,
                                            value->columns, blockIndex, flags, m_Names);
            return;
        }
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            if (m_HasCompute && name.size() > kCounterSuffixLength && EndsWith(name, kCounterSuffix))
            {
                const GLint binding =
                    blockIndex >= 0 && static_cast<std::size_t>(blockIndex) < m_Parameters.atomicCounterBindings.size()
                        ? static_cast<GLint>(m_Parameters.atomicCounterBindings[static_cast<std::size_t>(blockIndex)])
                        : -1;
                m_Counters.push_back(
                    CounterEntry{core::string(name.c_str(), name.size() - kCounterSuffixLength), binding, location});
            }
            return;
        }
        const int dimension = GLSamplerTypeToTextureDimension(type);
        if (dimension > 0)
        {
            gl.glUniform1i(location, m_NextTextureUnit);
            if (dimension == kTextureBufferDimension)
                m_Parameters.AddBufferParam(name.c_str(),
                                            static_cast<int>(static_cast<std::uint32_t>(m_NextTextureUnit) |
                                                             kTextureBufferBindingBit),
                                            m_Names, -1, -1);
            else
                m_Parameters.AddTextureParam(name.c_str(), m_NextTextureUnit, -1,
                                             static_cast<TextureDimension>(dimension), m_Names);
            ++m_NextTextureUnit;
            return;
        }
        if (IsImageType(type))
        {
            GLint unit = 0;
            gl.glGetUniformiv(m_Program, location, &unit);
            if (IsBufferImageType(type))
                unit |= kBufferImageUnitBit;
            m_Parameters.imageParams.push_back(ImageParameter{InternShaderPropertyName(name.c_str()), unit});
        }
    }

    void ReflectStorageBlocks()
    {
        GLint count = 0;
        gl.glGetProgramInterfaceiv(m_Program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        dynamic_array<StorageSlot> slots(kMemGfxDevice);
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            gl.glGetProgramResourceName(m_Program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), kNameBufferSize,
                                        &length, m_Name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            gl.glGetProgramResourceiv(m_Program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1, &property, 1,
                                      nullptr, &binding);
            if (binding < 0)
                continue;
            StorageSlot slot;
            slot.name = m_Name;
            slot.binding = binding;
            for (std::size_t c = 0; c < m_Counters.size(); ++c)
            {
                if (m_Counters[c].name == slot.name)
                {
                    slot.counterBinding = m_Counters[c].binding;
                    slot.counterOffset = m_Counters[c].offset;
                    m_Counters.erase(m_Counters.begin() + static_cast<std::ptrdiff_t>(c));
                    break;
                }
            }
            if (slot.counterBinding == -1)
                slot.counterOffset = 0;
            while (slots.size() <= static_cast<std::size_t>(binding))
                slots.push_back(StorageSlot{});
            slots[static_cast<std::size_t>(binding)] = slot;
        }
        for (std::size_t b = 0; b < slots.size(); ++b)
        {
            const StorageSlot& slot = slots[b];
            // A binding no block names keeps its place, so buffer parameters stay indexed by binding.
            m_Parameters.AddBufferParam(slot.name.empty() ? nullptr : slot.name.c_str(), static_cast<int>(b), m_Names,
                                        slot.counterBinding, slot.counterOffset);
        }
        for (const CounterEntry& counter : m_Counters)
            m_Parameters.AddBufferParam(counter.name.c_str(), -1, m_Names, counter.binding, counter.offset);
    }

    const GLEntryPointTable& gl;
    GLuint m_Program;
    GpuProgramParameters& m_Parameters;
    PropertyNameSet* m_Names;
    bool m_HasUniformBuffers = false;
    bool m_HasCompute = false;
    GLint m_NextTextureUnit = 0;
    dynamic_array<CounterEntry> m_Counters{kMemGfxDevice};
    char m_Name[kNameBufferSize] = {};
};
} // namespace

void FillParamsFromGLSLProgram(CallLayerGLES& layer, GLuint program, GpuProgramParameters& parameters,
                               PropertyNameSet* names)
{
    ProgramReflector(layer, program, parameters, names).Run();
}

const char* StripComparisonSamplerPrefix(const char* name)
{
    return StartsWith(name, kComparisonPrefix) ? name + kComparisonPrefixLength : nullptr;
}
