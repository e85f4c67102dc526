// The OpenGL device's compute slots: programs from GLSL compute source, constant buffers from the
// buffer pool, storage buffers known by their ComputeBufferID, dispatches with the memory barriers
// their reads need, and data moved in and out of compute buffers. Without compute support (core
// 4.3 or ES 3.1 with image load/store) every slot is inert and makes no GL call.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/ComputeUniform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ComputeProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GLShaderFeatures.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// What a compute constant buffer handle holds: its GL buffer, replaced when the GPU may still read it.
struct ComputeConstantBufferGLES
{
    DataBufferGLES* data;
    std::uint32_t size;
};

// Whether [offset, offset + size) lies inside total bytes.
bool RangeInside(std::size_t offset, std::size_t size, std::size_t total)
{
    return offset <= total && size <= total - offset;
}
} // namespace

bool GfxDeviceGLES::HasCompute() const
{
    return (GetGraphicsCaps()->shaderFeatureBits & kGLFeatureCompute) != 0 && m_Api.IsInitialized();
}

GfxDeviceGLES::ComputeBufferRecordGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id)
{
    const auto found = id != 0 ? m_ComputeBuffers.find(id) : m_ComputeBuffers.end();
    return found != m_ComputeBuffers.end() ? &found->second : nullptr;
}

void* GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    const ComputeBufferRecordGLES* record = FindComputeBuffer(buffer);
    return reinterpret_cast<void*>(
        static_cast<std::uintptr_t>(record != nullptr ? record->buffer->GetGLName() : 0));
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size,
                                         std::size_t offset)
{
    ComputeBufferRecordGLES* record = FindComputeBuffer(buffer);
    if (record == nullptr || data == nullptr)
        return;
    const std::size_t total = record->buffer->GetSize();
    if (size == 0)
        size = total - std::min(offset, total);
    if (!RangeInside(offset, size, total))
    {
        ErrorString(
            FormatString("ComputeBuffer.SetData: %zu bytes at offset %zu lie outside the buffer of %zu bytes",
                         size, offset, total)
                .c_str());
        return;
    }
    // Shader writes must land before the upload overwrites them.
    m_Barriers.BarrierNow(m_Api, kGLBarrierBufferUpdate, record->writeEpoch);
    record->buffer->UploadRange(offset, size, data);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size,
                                         std::size_t offset)
{
    ComputeBufferRecordGLES* record = FindComputeBuffer(buffer);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    const GLuint name = record->buffer->GetGLName();
    if (!RangeInside(offset, size, record->buffer->GetSize()) || name == 0)
    {
        ErrorString(
            FormatString("ComputeBuffer.GetData: %zu bytes at offset %zu lie outside the buffer of %u bytes",
                         size, offset, record->buffer->GetSize())
                .c_str());
        return;
    }
    m_Barriers.BarrierNow(m_Api, kGLBarrierBufferUpdate, record->writeEpoch);
    const void* mapped = m_Api.MapBufferRange(name, kGLBufferCopyRead, static_cast<GLintptr>(offset),
                                              static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, size);
    m_Api.UnmapBuffer(name, kGLBufferCopyRead);
}

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const std::uint8_t* code, std::size_t size)
{
    if (!HasCompute() || code == nullptr || size == 0)
        return ComputeProgramHandle{};
    // GL takes the source as one string that ends where the code does.
    const core::string source(reinterpret_cast<const char*>(code), size);
    GLuint shader = m_Api.CompileShader(kGLShaderCompute, source.c_str());
    if (!m_Api.CheckShader(shader))
        return ComputeProgramHandle{};
    GLuint program = m_Api.CreateProgram();
    m_Api.gl.glAttachShader(program, shader);
    m_Api.LinkProgram(program);
    m_Api.DeleteShader(shader);
    if (!m_Api.CheckProgram(program))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        return ComputeProgramHandle{};
    }
    ComputeProgramHandle handle;
    handle.object = MOXEL_NEW(ComputeProgramGLES, kMemGfxDevice, ComputeProgramGLES{program});
    return handle;
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program.object == nullptr)
        return;
    auto* cell = static_cast<ComputeProgramGLES*>(program.object);
    m_Api.DeleteProgram(cell->program);
    MOXEL_DELETE(cell, kMemGfxDevice);
    program.object = nullptr;
}

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const std::uint32_t* sizes,
                                                 ComputeConstantBufferHandle* out)
{
    if (out == nullptr || sizes == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        out[i].object = nullptr;
        if (!HasCompute() || m_BufferPool == nullptr)
            continue;
        DataBufferGLES* data = m_BufferPool->AcquireBuffer(sizes[i], kGLBufferUsageConstants);
        if (data != nullptr)
            out[i].object = MOXEL_NEW(ComputeConstantBufferGLES, kMemGfxDevice,
                                      ComputeConstantBufferGLES{data, sizes[i]});
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers)
{
    for (int i = 0; buffers != nullptr && i < count; ++i)
    {
        auto* cell = static_cast<ComputeConstantBufferGLES*>(buffers[i].object);
        if (cell == nullptr)
            continue;
        if (m_BufferPool != nullptr)
            m_BufferPool->ReleaseBuffer(cell->data);
        MOXEL_DELETE(cell, kMemGfxDevice);
        buffers[i].object = nullptr;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers,
                                                 std::uint32_t dirtyMask, std::uint64_t dataSize,
                                                 const std::uint8_t* data, const std::uint32_t* sizes,
                                                 const std::uint32_t* offsets, const int* bindPoints)
{
    if (buffers == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr ||
        m_BufferPool == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        auto* cell = static_cast<ComputeConstantBufferGLES*>(buffers[i].object);
        if (cell == nullptr || bindPoints[i] < 0)
            continue;
        if ((dirtyMask & (1u << (i % 32))) != 0)
        {
            const std::uint64_t end = static_cast<std::uint64_t>(offsets[i]) + sizes[i];
            if (data == nullptr || end > dataSize)
            {
                ErrorString(
                    FormatString("ComputeShader: constant buffer %d of %u bytes at offset %u lies outside "
                                 "the %llu bytes of data",
                                 i, sizes[i], offsets[i], static_cast<unsigned long long>(dataSize))
                        .c_str());
                continue;
            }
            // A buffer the GPU may still read is replaced, not waited for.
            if (cell->data == nullptr || cell->data->IsInFlight() || cell->data->GetSize() < sizes[i])
            {
                m_BufferPool->ReleaseBuffer(cell->data);
                cell->data = m_BufferPool->AcquireBuffer(sizes[i], kGLBufferUsageConstants);
                cell->size = sizes[i];
            }
            cell->data->Update(0, sizes[i], data + offsets[i]);
        }
        cell->data->StampFrameUse();
        m_Api.BindUniformBuffer(static_cast<GLuint>(bindPoints[i]), cell->data->GetName());
    }
}

void GfxDeviceGLES::UpdateComputeResources(int textureCount, const TextureBinding* textures,
                                           const SamplerBinding* samplers, int bufferCount,
                                           const ComputeBufferID* buffers, const int* bufferBindPoints)
{
    if (!HasCompute())
        return;
    for (int i = 0; textures != nullptr && i < textureCount; ++i)
    {
        const TextureInfoGLES* info = FindTextureRecord(textures[i].textureID);
        if (info == nullptr || info->name == 0)
            continue;
        m_Barriers.NoteRead(kGLBarrierTextureFetch, info->writeEpoch);
        const int samplerKey = samplers != nullptr ? static_cast<int>(samplers[i].samplerState >> 16) : -1;
        m_TextureUnits.BindTexture(info->name, info->target, textures[i].textureUnit & 0xFFFF, samplerKey);
    }
    // The kernel may write any storage buffer it binds; its counters are not bound here.
    for (int i = 0; buffers != nullptr && bufferBindPoints != nullptr && i < bufferCount; ++i)
        BindComputeBuffer(buffers[i], bufferBindPoints[i], -1, 0, true, true);
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y,
                                           std::uint32_t z)
{
    const GLuint name = ProgramOf(program);
    if (name == 0 || !HasCompute())
        return;
    m_Api.UseProgram(name, false);
    m_CurrentProgram = nullptr;
    m_Barriers.SetOperationMask(kGLBarrierMaskDispatch);
    m_Barriers.Flush(m_Api);
    m_Api.DispatchCompute(x, y, z);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                   std::uint32_t argumentsOffset)
{
    const GLuint name = ProgramOf(program);
    ComputeBufferRecordGLES* record = FindComputeBuffer(arguments);
    if (name == 0 || record == nullptr || record->buffer->GetGLName() == 0 || !HasCompute())
        return;
    if (!RangeInside(argumentsOffset, 12, record->buffer->GetSize()))
    {
        ErrorString("ComputeShader.DispatchIndirect: the arguments lie outside the buffer");
        return;
    }
    m_Api.UseProgram(name, false);
    m_CurrentProgram = nullptr;
    m_Barriers.NoteRead(kGLBarrierCommand, record->writeEpoch);
    m_Barriers.SetOperationMask(kGLBarrierMaskDispatch);
    m_Barriers.Flush(m_Api);
    record->buffer->RecordRender();
    m_Api.DispatchComputeIndirect(record->buffer->GetGLName(), argumentsOffset);
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& parameter,
                                      int /*elements*/, std::size_t size, const void* data)
{
    const GLuint name = ProgramOf(program);
    if (name == 0 || data == nullptr || !HasCompute())
        return;
    const int rows = parameter.rows;
    const int columns = parameter.columns;
    const int arraySize = parameter.arraySize;
    if (rows < 1 || rows > 4 || columns < 1 || columns > 4 || arraySize < 1 ||
        (columns > 1 && (rows < 2 || parameter.type != kComputeParamFloat)))
        return;
    const long long given = static_cast<long long>(size / 4);
    const long long expected = static_cast<long long>(rows) * columns * arraySize;
    if (given > expected)
        WarningString(FormatString("ComputeShader: Trying to set uniform with %i elements whereas only %i were "
                                   "expected. The excess data is being discarded.",
                                   static_cast<int>(std::min<long long>(given, 0x7FFFFFFF)),
                                   static_cast<int>(expected))
                          .c_str());
    else if (given < expected)
    {
        ErrorString(FormatString("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. "
                                 "Could not set uniform.",
                                 static_cast<int>(given), static_cast<int>(expected))
                        .c_str());
        return;
    }
    GLEntryPointTable& gl = m_Api.gl;
    const GLint location = parameter.location;
    const auto* floats = static_cast<const GLfloat*>(data);
    if (parameter.type == kComputeParamFloat && columns > 1)
    {
        // Shapes of columns by rows.
        using MatrixSetter = PFNGLPROGRAMUNIFORMMATRIX2FVPROC;
        const MatrixSetter setters[3][3] = {
            {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
            {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
            {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv},
        };
        if (MatrixSetter setter = setters[columns - 2][rows - 2])
            setter(name, location, arraySize, GL_FALSE, floats);
        return;
    }
    if (parameter.type == kComputeParamFloat)
    {
        using Setter = PFNGLPROGRAMUNIFORM1FVPROC;
        const Setter setters[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv, gl.glProgramUniform3fv,
                                   gl.glProgramUniform4fv};
        if (setters[rows - 1] != nullptr)
            setters[rows - 1](name, location, arraySize, floats);
    }
    else if (parameter.type == kComputeParamInt)
    {
        using Setter = PFNGLPROGRAMUNIFORM1IVPROC;
        const Setter setters[4] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv, gl.glProgramUniform3iv,
                                   gl.glProgramUniform4iv};
        if (setters[rows - 1] != nullptr)
            setters[rows - 1](name, location, arraySize, static_cast<const GLint*>(data));
    }
    else
    {
        using Setter = PFNGLPROGRAMUNIFORM1UIVPROC;
        const Setter setters[4] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv, gl.glProgramUniform3uiv,
                                   gl.glProgramUniform4uiv};
        if (setters[rows - 1] != nullptr)
            setters[rows - 1](name, location, arraySize, static_cast<const GLuint*>(data));
    }
}
