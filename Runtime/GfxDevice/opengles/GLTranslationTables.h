#pragma once
// GLTranslationTables: the mappings between the engine's enumerations and GL's that depend on the
// context's capabilities: the GL internal format, external format, type and storage choice of
// every graphics format, the texture targets and sampler types of each texture dimension (with the
// extra targets registered at run time), the GL types of vertex components, the object identifiers
// of debug labels and the framebuffer targets. The call layer owns one, built right after the
// capability pass. Used on the thread that owns the context.

#include <cstdint>

#include <GL/glcorearb.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Texture swizzle sources: what a sampled channel reads.
enum GLSwizzleSource : std::uint8_t
{
    kGLSwizzleRed = 0,
    kGLSwizzleGreen = 1,
    kGLSwizzleBlue = 2,
    kGLSwizzleAlpha = 3,
    kGLSwizzleZero = 4,
    kGLSwizzleOne = 5,
};

struct GLFormatDesc
{
    GLenum internalFormat = 0; // 0 where the format has no GL form
    GLenum externalFormat = 0; // 0 for compressed formats
    GLenum type = 0;           // 0 for compressed formats
    std::uint32_t useTextureStorage = 0;
    // Where sampled red, green, blue and alpha come from: data stored in another channel order
    // than its external format's (blue first, alpha first, alpha alone in red) reads back in the
    // format's own order. Set on textures only where the context has texture swizzles.
    std::uint8_t swizzle[4] = {kGLSwizzleRed, kGLSwizzleGreen, kGLSwizzleBlue, kGLSwizzleAlpha};
};
// The GL value of a swizzle source.
GLenum GLSwizzleValue(std::uint8_t source);

// How a vertex component reaches its attribute.
enum GLVertexAttribKind : std::uint32_t
{
    kGLVertexAttribFloat = 0,
    kGLVertexAttribInteger = 1,
    kGLVertexAttribNormalized = 2,
};

struct GLVertexFormat
{
    GLenum type;
    std::uint32_t kind;
};

constexpr int kGLVertexFormatCount = 13;
constexpr int kGLLabelIdentifierCount = 10;
// Texture dimensions 2 (2D) to 7 (buffer).
constexpr int kGLFirstTextureDimension = 2;
constexpr int kGLLastTextureDimension = 7;

class GLTranslationTables
{
public:
    // Builds everything for the capabilities and level: formats, sampler types, vertex formats,
    // label identifiers, framebuffer targets.
    void Init(const GraphicsCaps& caps, int contextLevel);

    // Format 0's empty entry for a format outside 0 to 141.
    const GLFormatDesc& GetFormatDesc(int format) const;
    // The float entry for a component format outside 0 to 12.
    GLVertexFormat GetVertexFormat(int componentFormat) const;
    // 0 for a kind outside 0 to 9.
    GLenum GetLabelIdentifier(int kind) const;
    // 0 the target for drawing, 1 for reading.
    GLenum GetFramebufferTarget(int index) const { return m_FramebufferTargets[index != 0 ? 1 : 0]; }
    static void ComputeFramebufferTargets(const GraphicsCaps& caps, GLenum targets[2]);

    // The dimension of a texture target (the six default ones or a registered one), -1 for others.
    int GetDimensionOfTarget(GLenum target) const;
    // The dimension of a sampler uniform type, -1 for others.
    int GetDimensionOfSamplerType(GLenum samplerType) const;
    // 1 plus the registered extra targets of the dimension; 0 for a dimension outside 2 to 7.
    int GetTargetCount(int dimension) const;
    // The default target for index 0, else extra target index - 1; 0 outside.
    GLenum GetTarget(int dimension, int index) const;
    // Adds a target and its sampler type to a dimension; false when either belongs to another
    // dimension already, or the dimension is outside 2 to 7.
    bool RegisterTextureTarget(int dimension, GLenum target, GLenum samplerType);

    // The graphics format of a GL internal format made outside the engine; 0, reported, for an
    // internal format the engine has no format for.
    static int GfxFormatFromGLInternalFormat(GLenum internalFormat);

private:
    struct KeyDimension
    {
        GLenum key;
        int dimension;
    };
    static int Find(const dynamic_array<KeyDimension>& sorted, GLenum key);
    static void Insert(dynamic_array<KeyDimension>& sorted, GLenum key, int dimension);
    void InitFormats(const GraphicsCaps& caps, int contextLevel);
    void InitSamplerTypes();
    void InitVertexFormats(int contextLevel);

    GLenum m_FramebufferTargets[2] = {GL_FRAMEBUFFER, GL_FRAMEBUFFER};
    dynamic_array<KeyDimension> m_TargetToDimension{kMemGfxDevice};
    dynamic_array<GLenum> m_ExtraTargets[kGLLastTextureDimension - kGLFirstTextureDimension + 1] = {
        dynamic_array<GLenum>(kMemGfxDevice), dynamic_array<GLenum>(kMemGfxDevice),
        dynamic_array<GLenum>(kMemGfxDevice), dynamic_array<GLenum>(kMemGfxDevice),
        dynamic_array<GLenum>(kMemGfxDevice), dynamic_array<GLenum>(kMemGfxDevice)};
    dynamic_array<KeyDimension> m_SamplerTypeToDimension{kMemGfxDevice};
    GLFormatDesc m_Formats[kGraphicsFormatCount];
    GLVertexFormat m_VertexFormats[kGLVertexFormatCount] = {};
    GLenum m_LabelIdentifiers[kGLLabelIdentifierCount] = {};
};

// The dimension of a sampler type in the current call layer's tables (-1 without one).
int GLSamplerTypeToTextureDimension(GLenum samplerType);
