// The call layer's buffer objects, their cached bindings, vertex arrays with the attribute set-up,
// and query objects.

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

namespace
{
constexpr GLenum kPlainBufferTargets[kGLPlainBufferTargetCount] = {
    GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
    GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
};

constexpr GLenum kIndexedBufferTargets[kGLBufferTargetCount - kGLPlainBufferTargetCount] = {
    GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};

constexpr std::uint32_t kFeatureCompute = 0x4000;

bool IsObjectName(GLuint name)
{
    return name != 0 && name != kInvalidGLName;
}

bool SameAttrib(const VertexAttribRecord& a, const VertexAttribRecord& b)
{
    return a.buffer == b.buffer && a.format == b.format && a.components == b.components &&
           a.stride == b.stride && a.offset == b.offset;
}
} // namespace

void CallLayerGLES::BindBuffer(BufferTargetIndexGLES target, GLuint buffer)
{
    if (target < 0 || target >= kGLPlainBufferTargetCount)
        return;
    if (m_CacheValid && m_PlainBuffers[target] == buffer)
        return;
    m_PlainBuffers[target] = buffer;
    if (target == kGLBufferElementArray)
        m_VertexInputDirty = true;
    gl.glBindBuffer(kPlainBufferTargets[target], buffer);
}

GLuint CallLayerGLES::GetBoundBuffer(BufferTargetIndexGLES target) const
{
    return target >= 0 && target < kGLPlainBufferTargetCount ? m_PlainBuffers[target] : 0;
}

void CallLayerGLES::BindElementArrayBuffer(GLuint buffer)
{
    BindBuffer(kGLBufferElementArray, buffer);
}

bool CallLayerGLES::TakeVertexInputDirty()
{
    const bool dirty = m_VertexInputDirty;
    m_VertexInputDirty = false;
    return dirty;
}

GLuint* CallLayerGLES::IndexedBindings(BufferTargetIndexGLES target, int& count)
{
    switch (target)
    {
    case kGLBufferUniform:
        count = kGLMaxCachedUniformBufferBindings;
        return m_UniformBuffers;
    case kGLBufferTransformFeedback:
        count = kGLMaxCachedTransformFeedbackBindings;
        return m_TransformFeedbackBuffers;
    case kGLBufferShaderStorage:
        count = kGLMaxCachedStorageBufferBindings;
        return m_StorageBuffers;
    case kGLBufferAtomicCounter:
        count = kGLMaxCachedAtomicCounterBindings;
        return m_AtomicCounterBuffers;
    default:
        count = 0;
        return nullptr;
    }
}

GLuint CallLayerGLES::GetBoundIndexedBuffer(BufferTargetIndexGLES target, GLuint index) const
{
    int count = 0;
    const GLuint* bindings = const_cast<CallLayerGLES*>(this)->IndexedBindings(target, count);
    return bindings != nullptr && index < static_cast<GLuint>(count) ? bindings[index] : 0;
}

namespace
{
// Shared by the four indexed binders.
void BindIndexed(CallLayerGLES& layer, GLuint* bindings, int count, bool cacheValid, GLenum target,
                 GLuint index, GLuint buffer)
{
    if (bindings == nullptr || index >= static_cast<GLuint>(count) || layer.gl.glBindBufferBase == nullptr)
        return;
    if (cacheValid && bindings[index] == buffer)
        return;
    bindings[index] = buffer;
    layer.gl.glBindBufferBase(target, index, buffer);
}
} // namespace

void CallLayerGLES::BindUniformBuffer(GLuint index, GLuint buffer)
{
    int count = 0;
    GLuint* bindings = IndexedBindings(kGLBufferUniform, count);
    BindIndexed(*this, bindings, count, m_CacheValid, GL_UNIFORM_BUFFER, index, buffer);
}

void CallLayerGLES::BindTransformFeedbackBuffer(GLuint index, GLuint buffer)
{
    int count = 0;
    GLuint* bindings = IndexedBindings(kGLBufferTransformFeedback, count);
    BindIndexed(*this, bindings, count, m_CacheValid, GL_TRANSFORM_FEEDBACK_BUFFER, index, buffer);
}

void CallLayerGLES::BindStorageBuffer(GLuint index, GLuint buffer)
{
    int count = 0;
    GLuint* bindings = IndexedBindings(kGLBufferShaderStorage, count);
    BindIndexed(*this, bindings, count, m_CacheValid, GL_SHADER_STORAGE_BUFFER, index, buffer);
}

void CallLayerGLES::BindAtomicCounterBuffer(GLuint index, GLuint buffer)
{
    int count = 0;
    GLuint* bindings = IndexedBindings(kGLBufferAtomicCounter, count);
    BindIndexed(*this, bindings, count, m_CacheValid, GL_ATOMIC_COUNTER_BUFFER, index, buffer);
}

BufferTargetIndexGLES CallLayerGLES::UploadTarget(BufferTargetIndexGLES target) const
{
    if (GLCaps().glIsMaliRenderer && target >= 0 && target < kGLPlainBufferTargetCount)
        return target;
    return GLCaps().glBufferCopySupport == 2 ? kGLBufferCopyWrite : kGLBufferArray;
}

GLenum CallLayerGLES::BindBufferTarget(GLuint buffer, BufferTargetIndexGLES target)
{
    const BufferTargetIndexGLES upload = UploadTarget(target);
    BindBuffer(upload, buffer);
    return kPlainBufferTargets[upload];
}

void CallLayerGLES::UnbindBufferTarget(BufferTargetIndexGLES target)
{
    const BufferTargetIndexGLES upload = UploadTarget(target);
    m_PlainBuffers[upload] = 0;
    if (upload == kGLBufferElementArray)
        m_VertexInputDirty = true;
    gl.glBindBuffer(kPlainBufferTargets[upload], 0);
}

GLuint CallLayerGLES::CreateBuffer(BufferTargetIndexGLES target, GLsizeiptr size, const void* data,
                                   GLenum usage)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBufferData(BindBufferTarget(buffer, target), size, data, usage);
    return buffer;
}

GLuint CallLayerGLES::BufferData(GLuint buffer, BufferTargetIndexGLES target, GLsizeiptr size,
                                 const void* data, GLenum usage)
{
    gl.glBufferData(BindBufferTarget(buffer, target), size, data, usage);
    return buffer;
}

void CallLayerGLES::BufferSubData(GLuint buffer, BufferTargetIndexGLES target, GLintptr offset,
                                  GLsizeiptr size, const void* data)
{
    gl.glBufferSubData(BindBufferTarget(buffer, target), offset, size, data);
}

void* CallLayerGLES::MapBufferRange(GLuint buffer, BufferTargetIndexGLES target, GLintptr offset,
                                    GLsizeiptr length, GLbitfield access)
{
    return gl.glMapBufferRange(BindBufferTarget(buffer, target), offset, length, access);
}

void CallLayerGLES::UnmapBuffer(GLuint buffer, BufferTargetIndexGLES target)
{
    gl.glUnmapBuffer(BindBufferTarget(buffer, target));
}

void CallLayerGLES::FlushMappedBufferRange(GLuint buffer, BufferTargetIndexGLES target, GLintptr offset,
                                           GLsizeiptr length)
{
    gl.glFlushMappedBufferRange(BindBufferTarget(buffer, target), offset, length);
}

void CallLayerGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset,
                                      GLintptr destinationOffset, GLsizeiptr size)
{
    BindBufferTarget(destination, kGLBufferCopyWrite);
    BindBuffer(kGLBufferCopyRead, source);
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

void CallLayerGLES::ClearBuffer(GLuint buffer, BufferTargetIndexGLES target, GLintptr offset,
                                GLsizeiptr length)
{
    const GLenum glTarget = BindBufferTarget(buffer, target);
    void* mapped =
        gl.glMapBufferRange(glTarget, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped == nullptr)
        return;
    std::memset(mapped, 0, static_cast<size_t>(length));
    gl.glUnmapBuffer(BindBufferTarget(buffer, target));
}

void CallLayerGLES::DeleteBuffer(GLuint& buffer)
{
    if (!IsObjectName(buffer))
        return;
    const GraphicsCapsGLES& caps = GLCaps();
    const auto unbindPlain = [this, buffer](BufferTargetIndexGLES target)
    {
        if (m_PlainBuffers[target] != buffer)
            return;
        m_PlainBuffers[target] = 0;
        if (target == kGLBufferElementArray)
            m_VertexInputDirty = true;
        gl.glBindBuffer(kPlainBufferTargets[target], 0);
    };
    unbindPlain(kGLBufferArray);
    unbindPlain(kGLBufferElementArray);
    if (caps.glHasCopyBuffer)
    {
        unbindPlain(kGLBufferCopyRead);
        unbindPlain(kGLBufferCopyWrite);
    }
    if ((m_Caps->shaderFeatureBits & kFeatureCompute) != 0)
        unbindPlain(kGLBufferDispatchIndirect);
    if (caps.glHasDrawIndirect)
        unbindPlain(kGLBufferDrawIndirect);
    for (int target = kGLBufferUniform; target <= kGLBufferAtomicCounter; ++target)
    {
        int count = 0;
        GLuint* bindings = IndexedBindings(static_cast<BufferTargetIndexGLES>(target), count);
        for (int index = 0; index < count; ++index)
        {
            if (bindings[index] != buffer)
                continue;
            bindings[index] = 0;
            gl.glBindBufferBase(kIndexedBufferTargets[target - kGLPlainBufferTargetCount],
                                static_cast<GLuint>(index), 0);
        }
    }
    gl.glDeleteBuffers(1, &buffer);
    buffer = kInvalidGLName;
}

ContextBoundHandle CallLayerGLES::GenVertexArray()
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    return ContextBoundHandle{name, m_ContextId};
}

void CallLayerGLES::BindVertexArray(const ContextBoundHandle& vertexArray)
{
    if (gl.glBindVertexArray == nullptr)
        return;
    if (m_CacheValid && ((vertexArray.name == 0 && m_VertexArray.name == 0) || vertexArray == m_VertexArray))
        return;
    m_VertexArray = vertexArray;
    gl.glBindVertexArray(NameInCurrentContext(vertexArray));
}

bool CallLayerGLES::IsVertexArray(const ContextBoundHandle& vertexArray) const
{
    return gl.glIsVertexArray != nullptr && gl.glIsVertexArray(NameInCurrentContext(vertexArray)) == GL_TRUE;
}

void CallLayerGLES::DeleteVertexArray(ContextBoundHandle& vertexArray)
{
    const GLuint name = NameInCurrentContext(vertexArray);
    gl.glDeleteVertexArrays(1, &name);
    if (vertexArray.name != 0 && m_VertexArray == vertexArray)
        m_VertexArray = ContextBoundHandle{kInvalidGLName, kNoGLContext};
    vertexArray = ContextBoundHandle{0, ~std::uint64_t(0)};
}

void CallLayerGLES::SetVertexAttrib(GLuint attribute, GLuint buffer, int componentFormat,
                                    std::uint8_t components, std::int32_t stride, std::uint64_t offset)
{
    if (attribute >= static_cast<GLuint>(kGLMaxCachedVertexAttributes))
        return;
    const std::uint32_t bit = 1u << attribute;
    const bool cacheValid = m_CacheValid;
    if (!cacheValid || (m_EnabledVertexAttribs & bit) == 0)
    {
        gl.glEnableVertexAttribArray(attribute);
        m_EnabledVertexAttribs |= bit;
    }
    const VertexAttribRecord record(buffer, static_cast<std::uint16_t>(componentFormat), components, stride,
                                    offset);
    if (cacheValid && SameAttrib(record, m_VertexAttribs[attribute]))
        return;
    m_VertexAttribs[attribute] = record;
    const GLVertexFormat format = m_Tables.GetVertexFormat(componentFormat);
    BindBuffer(kGLBufferArray, buffer);
    const void* pointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
    if (format.kind == kGLVertexAttribInteger)
        gl.glVertexAttribIPointer(attribute, components, format.type, stride, pointer);
    else
        gl.glVertexAttribPointer(attribute, components, format.type,
                                 format.kind == kGLVertexAttribNormalized ? GL_TRUE : GL_FALSE, stride,
                                 pointer);
}

void CallLayerGLES::DisableVertexAttrib(GLuint attribute)
{
    if (attribute >= static_cast<GLuint>(kGLMaxCachedVertexAttributes))
        return;
    const std::uint32_t bit = 1u << attribute;
    if (m_CacheValid && (m_EnabledVertexAttribs & bit) == 0)
        return;
    m_EnabledVertexAttribs &= ~bit;
    gl.glDisableVertexAttribArray(attribute);
}

ContextBoundHandle CallLayerGLES::GenQuery()
{
    GLuint name = 0;
    gl.glGenQueries(1, &name);
    return ContextBoundHandle{name, m_ContextId};
}

void CallLayerGLES::DeleteQuery(ContextBoundHandle& query)
{
    const GLuint name = NameInCurrentContext(query);
    gl.glDeleteQueries(1, &name);
    query = ContextBoundHandle{kInvalidGLName, kNoGLContext};
}
