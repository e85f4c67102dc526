#include "Runtime/GfxDevice/opengles/GLSLUniformSetters.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"

namespace
{
// Up to this many comparison words a plain uniform is checked against the cache.
constexpr std::size_t kMaxComparedWords = 64;
constexpr std::size_t kStackWords = 500;

// Words of temporary data: on the stack when few, else in temporary memory.
class ScratchWords
{
public:
    explicit ScratchWords(std::size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count > kStackWords)
        {
            m_Heap.resize(count, 0u);
            m_Words = m_Heap.data();
        }
        else
            std::memset(m_Stack, 0, count * sizeof(std::uint32_t));
    }
    std::uint32_t* data() { return m_Words; }
    void SetFloat(std::size_t i, float value) { std::memcpy(&m_Words[i], &value, sizeof(value)); }
    void SetInt(std::size_t i, std::int32_t value) { std::memcpy(&m_Words[i], &value, sizeof(value)); }

private:
    std::uint32_t m_Stack[kStackWords];
    dynamic_array<std::uint32_t> m_Heap;
    std::uint32_t* m_Words = m_Stack;
};

bool IsFloat(const ValueParameter& parameter)
{
    return parameter.dataType == kShaderParamFloat;
}

bool IsUnsigned(const ValueParameter& parameter)
{
    return parameter.dataType == kShaderParamUInt;
}

// Truncation toward zero, with values beyond the range clamped and NaN as 0, so no value is
// undefined to convert.
std::int32_t TruncateToInt(float value, bool isUnsigned)
{
    if (std::isnan(value))
        return 0;
    if (isUnsigned)
    {
        if (value <= 0.0f)
            return 0;
        if (value >= 4294967296.0f)
            return -1; // all bits: the largest unsigned value
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    if (value <= -2147483648.0f)
        return INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

void WriteBlock(UniformUploadContext& context, const ValueParameter& parameter, const void* data, std::size_t bytes)
{
    context.constantBuffers.SetData(context.constantBufferSlot, parameter.index, data, static_cast<int>(bytes));
}

// True when the words equal the cached ones; otherwise they replace them. Runs longer than the
// comparison limit, or past the cache, are always sent.
bool UpdateCache(UniformUploadContext& context, std::size_t parameterIndex, const void* words, std::size_t count)
{
    const std::size_t entry = context.firstCacheEntry + parameterIndex;
    if (count > kMaxComparedWords || entry >= context.cache.offsets.size())
        return false;
    const std::size_t offset = context.cache.offsets[entry];
    if (offset + count > context.cache.values.size())
        return false;
    float* cached = context.cache.values.data() + offset;
    if (std::memcmp(cached, words, count * sizeof(float)) == 0)
        return true;
    std::memcpy(cached, words, count * sizeof(float));
    return false;
}

void SendInts(const GLEntryPointTable& gl, const ValueParameter& parameter, int columns, GLsizei count,
              const std::uint32_t* words)
{
    const GLint location = parameter.index;
    if (IsUnsigned(parameter))
    {
        const PFNGLUNIFORM1UIVPROC send[4] = {gl.glUniform1uiv, gl.glUniform2uiv, gl.glUniform3uiv, gl.glUniform4uiv};
        send[columns - 1](location, count, words);
    }
    else
    {
        const PFNGLUNIFORM1IVPROC send[4] = {gl.glUniform1iv, gl.glUniform2iv, gl.glUniform3iv, gl.glUniform4iv};
        send[columns - 1](location, count, reinterpret_cast<const GLint*>(words));
    }
}
} // namespace

void SetMatrixUniform(UniformUploadContext& context, const ValueParameter& parameter, const float* data,
                      std::uint16_t count)
{
    const GLEntryPointTable& gl = context.layer.gl;
    const bool asVectors = (parameter.flags & kValueParamMatrixAsVectorArray) != 0;
    if (parameter.rowCount == 4 && parameter.columnCount == 4)
    {
        if (context.constantBufferSlot >= 0)
            WriteBlock(context, parameter, data, std::size_t{count} * 64);
        else if (asVectors)
            gl.glUniform4fv(parameter.index, count * 4, data);
        else
            gl.glUniformMatrix4fv(parameter.index, count, GL_FALSE, data);
        return;
    }
    if (parameter.rowCount != 3 || parameter.columnCount != 3)
        return;
    ScratchWords packed(std::size_t{count} * 9);
    for (std::size_t m = 0; m < count; ++m)
        for (std::size_t column = 0; column < 3; ++column)
            for (std::size_t row = 0; row < 3; ++row)
                packed.SetFloat(m * 9 + column * 3 + row, data[m * 16 + column * 4 + row]);
    const float* floats = reinterpret_cast<const float*>(packed.data());
    if (context.constantBufferSlot >= 0)
        WriteBlock(context, parameter, floats, std::size_t{count} * 36);
    else if (asVectors)
        gl.glUniform3fv(parameter.index, count * 3, floats);
    else
        gl.glUniformMatrix3fv(parameter.index, count, GL_FALSE, floats);
}

void SetScalarUniform(UniformUploadContext& context, const ValueParameter& parameter, std::size_t parameterIndex,
                      const float* data, std::uint16_t count)
{
    const bool isFloat = IsFloat(parameter);
    if (context.constantBufferSlot >= 0)
    {
        // An array keeps one element per 16-byte slot.
        const std::size_t stride = count <= 1 ? 1 : 4;
        const std::size_t elements = count == 0 ? 1 : count;
        ScratchWords words(elements * stride);
        for (std::size_t i = 0; i < elements; ++i)
        {
            if (isFloat)
                words.SetFloat(i * stride, data[i]);
            else
                words.SetInt(i * stride, TruncateToInt(data[i], IsUnsigned(parameter)));
        }
        WriteBlock(context, parameter, words.data(), elements * stride * 4);
        return;
    }
    if (count == 0)
        return;
    if (UpdateCache(context, parameterIndex, data, count))
        return;
    if (isFloat)
    {
        context.layer.gl.glUniform1fv(parameter.index, count, data);
        return;
    }
    ScratchWords words(count);
    for (std::size_t i = 0; i < count; ++i)
        words.SetInt(i, TruncateToInt(data[i], IsUnsigned(parameter)));
    SendInts(context.layer.gl, parameter, 1, count, words.data());
}

void SetVectorUniform(UniformUploadContext& context, const ValueParameter& parameter, std::size_t parameterIndex,
                      const float* data, std::uint16_t count)
{
    const int columns = parameter.columnCount;
    if (columns < 2 || columns > 4 || count == 0)
        return;
    const bool isFloat = IsFloat(parameter);
    const std::size_t elements = count;
    if (context.constantBufferSlot >= 0)
    {
        const std::size_t bytes = elements == 1 ? static_cast<std::size_t>(columns) * 4 : elements * 16;
        if (isFloat)
        {
            WriteBlock(context, parameter, data, bytes);
            return;
        }
        ScratchWords slots(elements * 4);
        for (std::size_t i = 0; i < elements; ++i)
            for (int c = 0; c < columns; ++c)
                slots.SetInt(i * 4 + c, TruncateToInt(data[i * 4 + c], IsUnsigned(parameter)));
        WriteBlock(context, parameter, slots.data(), bytes);
        return;
    }

    const GLEntryPointTable& gl = context.layer.gl;
    if (isFloat && columns == 4)
    {
        if (!UpdateCache(context, parameterIndex, data, elements * 4))
            gl.glUniform4fv(parameter.index, count, data);
        return;
    }
    ScratchWords packed(elements * static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < elements; ++i)
        for (int c = 0; c < columns; ++c)
        {
            const std::size_t at = i * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
            if (isFloat)
                packed.SetFloat(at, data[i * 4 + c]);
            else
                packed.SetInt(at, TruncateToInt(data[i * 4 + c], IsUnsigned(parameter)));
        }
    if (UpdateCache(context, parameterIndex, packed.data(), elements * static_cast<std::size_t>(columns)))
        return;
    const float* floats = reinterpret_cast<const float*>(packed.data());
    if (!isFloat)
        SendInts(gl, parameter, columns, count, packed.data());
    else if (columns == 2)
        gl.glUniform2fv(parameter.index, count, floats);
    else
        gl.glUniform3fv(parameter.index, count, floats);
}
