#pragma once
// Vertex inputs of a draw on the OpenGL device. Attribute locations follow channel order: the n-th
// channel present in the mask gets attribute n, the order in which programs are linked with their
// input names (GLESAttributeNames.h). A channel whose stream index equals the stream count reads
// the device's default-value stream sized for defaultVertexCount vertices (kind 1 for the normal
// and the tangent, kind 0 for the rest; nothing when defaultVertexCount is 0). A channel without
// dimension, stream or buffer keeps its location reserved and leaves it disabled. Locations past
// the device's attribute limit are reported and skipped. Every draw goes through it: no
// allocation, and the call layer drops the GL calls that change nothing.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

struct VertexDeclaration;
struct VertexStreamSource;
class DataBufferGLES;
class GfxDeviceGLES;

// One vertex stream of a draw in GL terms: the GL buffer (null data and name 0: none), the bytes
// of a vertex and where vertex 0 starts in the buffer. The data buffer is stamped when drawn with.
struct GLVertexStream
{
    DataBufferGLES* data;
    GLuint name;
    std::uint32_t stride;
    std::size_t offset;
};

// The GL stream of a device buffer (name 0 for null).
GLVertexStream GLStreamOf(const VertexStreamSource& source);

// firstVertex shifts every attribute by whole vertices of its stream.
void SetVertexAttribs(GfxDeviceGLES& device, std::uint32_t channelMask, const VertexDeclaration& declaration,
                      const VertexStreamSource* streams, std::uint32_t firstVertex, std::size_t streamCount,
                      std::size_t defaultVertexCount);
// The same over GL streams.
void SetVertexAttribs(GfxDeviceGLES& device, std::uint32_t channelMask, const VertexDeclaration& declaration,
                      const GLVertexStream* streams, std::uint32_t firstVertex, std::size_t streamCount,
                      std::size_t defaultVertexCount);
