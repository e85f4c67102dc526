#pragma once
// GLMemoryBarriers: which glMemoryBarrier bits the next GPU operation needs. Every resource a
// shader can write carries a write epoch; binding it for writing stamps it with NextWriteEpoch, so
// it is newer than every barrier issued so far. A read of a resource newer than the last barrier
// of its kind marks that kind pending, and a flush issues the pending kinds the operation can
// observe in one call. With nothing written by the GPU no barrier is ever issued. Used on the
// thread that owns the context.

#include <cstdint>

#include <GL/glcorearb.h>

struct CallLayerGLES;

enum GLBarrierKind : int
{
    kGLBarrierVertexAttribArray = 0,
    kGLBarrierElementArray = 1,
    kGLBarrierUniform = 2,
    kGLBarrierTextureFetch = 3,
    kGLBarrierShaderImageAccess = 4,
    kGLBarrierCommand = 5,
    kGLBarrierPixelBuffer = 6,
    kGLBarrierTextureUpdate = 7,
    kGLBarrierBufferUpdate = 8,
    kGLBarrierFramebuffer = 9,
    kGLBarrierTransformFeedback = 10,
    kGLBarrierAtomicCounter = 11,
    kGLBarrierShaderStorage = 12,
    kGLBarrierKindCount = 13,
};

// The kinds each operation can observe.
constexpr std::uint32_t kGLBarrierMaskDispatch = 0x382C;
constexpr std::uint32_t kGLBarrierMaskIndirectDraw = 0x3C6F;
constexpr std::uint32_t kGLBarrierMaskDraw = 0x3C2F;

class GLMemoryBarriers
{
public:
    void Reset();
    // The epoch a resource bound for writing takes.
    std::uint64_t NextWriteEpoch() const { return m_EpochCounter + 1; }
    // A resource written at writeEpoch is about to be read through kind.
    void NoteRead(GLBarrierKind kind, std::uint64_t writeEpoch);
    // Issues the barrier of kind at once when a write at writeEpoch is not covered yet.
    void BarrierNow(CallLayerGLES& layer, GLBarrierKind kind, std::uint64_t writeEpoch);
    // The next flush considers only these kinds (a plain draw keeps what the last flush left).
    void SetOperationMask(std::uint32_t mask) { m_OperationMask = mask; }
    // Issues the pending kinds of the operation mask.
    void Flush(CallLayerGLES& layer);

    std::uint32_t GetPending() const { return m_Pending; }
    std::uint32_t GetOperationMask() const { return m_OperationMask; }
    std::uint64_t GetEpochCounter() const { return m_EpochCounter; }

private:
    std::uint64_t m_EpochCounter = 1;
    std::uint64_t m_BarrierEpoch[kGLBarrierKindCount] = {};
    std::uint32_t m_Pending = 0;
    std::uint32_t m_OperationMask = kGLBarrierMaskDraw;
};

// The GL bit of a kind.
GLbitfield GLBarrierBit(GLBarrierKind kind);
