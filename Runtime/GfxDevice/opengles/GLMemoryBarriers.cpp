#include "Runtime/GfxDevice/opengles/GLMemoryBarriers.h"

#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

namespace
{
constexpr GLbitfield kBarrierBits[kGLBarrierKindCount] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};

void IssueBarrier(CallLayerGLES& layer, GLbitfield bits)
{
    if (layer.gl.glMemoryBarrier != nullptr)
        layer.gl.glMemoryBarrier(bits);
}
} // namespace

GLbitfield GLBarrierBit(GLBarrierKind kind)
{
    return kBarrierBits[kind];
}

void GLMemoryBarriers::Reset()
{
    *this = GLMemoryBarriers();
}

// A barrier covers every write stamped before it, the newest of which carries NextWriteEpoch; the
// counter then moves on so that later writes are newer than the barrier.
void GLMemoryBarriers::NoteRead(GLBarrierKind kind, std::uint64_t writeEpoch)
{
    if (writeEpoch > m_BarrierEpoch[kind])
        m_Pending |= kBarrierBits[kind];
}

void GLMemoryBarriers::BarrierNow(CallLayerGLES& layer, GLBarrierKind kind, std::uint64_t writeEpoch)
{
    if (m_BarrierEpoch[kind] >= writeEpoch)
        return;
    IssueBarrier(layer, kBarrierBits[kind]);
    m_BarrierEpoch[kind] = NextWriteEpoch();
    m_Pending &= ~kBarrierBits[kind];
    ++m_EpochCounter;
}

void GLMemoryBarriers::Flush(CallLayerGLES& layer)
{
    if (m_Pending == 0)
        return;
    const std::uint32_t issued = m_Pending & m_OperationMask;
    if (issued != 0)
        IssueBarrier(layer, issued);
    for (int kind = 0; kind < kGLBarrierKindCount; ++kind)
    {
        if ((issued & kBarrierBits[kind]) == 0)
            continue;
        m_BarrierEpoch[kind] = NextWriteEpoch();
        m_Pending &= ~kBarrierBits[kind];
    }
    ++m_EpochCounter;
    m_OperationMask = kGLBarrierMaskDraw;
}
