#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureUnitsGLES.h"
#include "Runtime/GfxDevice/opengles/VertexAttribsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kChannelPosition = 1u << 0;
constexpr std::uint32_t kChannelNormal = 1u << 1;
constexpr std::uint32_t kChannelBoneIndices = 1u << 4;
constexpr std::uint32_t kChannelBoneWeights = 1u << 5;
constexpr std::uint32_t kChannelTangent = 1u << 7;
constexpr std::size_t kFloatsPerBone = 12;
constexpr std::uint32_t kBytesPerBone = 48;
constexpr std::uint8_t kVertexFormatFloat = 0;
constexpr std::uint8_t kVertexFormatUInt32 = 11;
constexpr int kTextureRing = 3;

const GraphicsCaps& Caps()
{
    return *GetGraphicsCaps();
}

int MaxVertexUniformComponents()
{
    const GraphicsCaps& caps = Caps();
    // OpenGL ES 2.0 counts vectors.
    return caps.isES20 ? caps.gles.glMaxVertexUniformComponents * 4 : caps.gles.glMaxVertexUniformComponents;
}

bool HasUniformBuffers()
{
    return Caps().gles.glHasUniformBuffers && !Caps().gles.glDisableUniformBuffers;
}

// The uniform array's limit: bones below it fit next to the program's other uniforms.
bool UniformArrayHolds(std::uint32_t boneCount)
{
    const long long limit = (static_cast<long long>(MaxVertexUniformComponents()) / 4 - 10) / 3;
    return static_cast<long long>(boneCount) < limit;
}

bool UniformBufferHolds(std::uint32_t boneCount)
{
    return HasUniformBuffers() &&
           static_cast<std::uint32_t>(std::max(Caps().gles.glMaxUniformBlockSize, 0)) / kBytesPerBone >= boneCount;
}

bool TextureHolds(std::uint32_t boneCount)
{
    return static_cast<long long>(Caps().textureSizeLimit) >= static_cast<long long>(boneCount);
}

class UniformArrayBoneStorage final : public GpuSkinningBoneStorage
{
public:
    explicit UniformArrayBoneStorage(GfxDeviceGLES& device)
        : GpuSkinningBoneStorage(device, kGpuSkinningUniformArray)
    {
    }
    float* Lock(std::size_t floatCount) override
    {
        if (!m_Floats.resize(floatCount))
            return nullptr;
        return m_Floats.data();
    }
    void Unlock() override {}
    void Bind(GLint boneLocation) override
    {
        m_Device.GetApi().gl.glUniform4fv(boneLocation, static_cast<GLsizei>(m_Floats.size() / 4), m_Floats.data());
    }
    void AfterDraw() override {}
    bool CanHold(std::uint32_t boneCount) const override { return UniformArrayHolds(boneCount); }

private:
    dynamic_array<float> m_Floats = dynamic_array<float>(kMemGfxDevice);
};

class UniformBufferBoneStorage final : public GpuSkinningBoneStorage
{
public:
    explicit UniformBufferBoneStorage(GfxDeviceGLES& device)
        : GpuSkinningBoneStorage(device, kGpuSkinningUniformBuffer)
    {
    }
    ~UniformBufferBoneStorage() override
    {
        if (m_Buffer != nullptr && m_Device.GetBufferPool() != nullptr)
            m_Device.GetBufferPool()->ReleaseBuffer(m_Buffer);
    }
    float* Lock(std::size_t floatCount) override
    {
        GLBufferPool* pool = m_Device.GetBufferPool();
        if (pool == nullptr || floatCount == 0)
            return nullptr;
        const std::size_t bytes = floatCount * sizeof(float);
        if (m_Buffer != nullptr && (m_Buffer->IsInFlight() || m_Buffer->GetSize() < bytes))
        {
            pool->ReleaseBuffer(m_Buffer);
            m_Buffer = nullptr;
        }
        if (m_Buffer == nullptr)
            m_Buffer = pool->AcquireBuffer(bytes, kGLBufferUsageConstants, false);
        if (m_Buffer == nullptr)
            return nullptr;
        m_Mapped = static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        return m_Mapped;
    }
    void Unlock() override
    {
        if (m_Buffer != nullptr && m_Mapped != nullptr)
            m_Buffer->Unmap();
        m_Mapped = nullptr;
    }
    void Bind(GLint /*boneLocation*/) override
    {
        if (m_Buffer != nullptr)
            m_Device.GetApi().BindUniformBuffer(0, m_Buffer->GetName());
    }
    void AfterDraw() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->StampFrameUse();
    }
    bool CanHold(std::uint32_t boneCount) const override { return UniformBufferHolds(boneCount); }

private:
    DataBufferGLES* m_Buffer = nullptr;
    float* m_Mapped = nullptr;
};

class TextureBoneStorage final : public GpuSkinningBoneStorage
{
public:
    explicit TextureBoneStorage(GfxDeviceGLES& device) : GpuSkinningBoneStorage(device, kGpuSkinningTexture)
    {
        for (GLuint& name : m_Textures)
            name = device.GetApi().GenTexture();
    }
    ~TextureBoneStorage() override
    {
        CallLayerGLES& layer = m_Device.GetApi();
        if (!layer.IsInitialized())
            return;
        for (GLuint& name : m_Textures)
            layer.DeleteTexture(name);
    }
    float* Lock(std::size_t floatCount) override
    {
        if (m_Floats.size() < floatCount && !m_Floats.resize(floatCount))
            return nullptr;
        m_Rows = floatCount / kFloatsPerBone;
        return m_Floats.data();
    }
    void Unlock() override
    {
        CallLayerGLES& layer = m_Device.GetApi();
        GLuint& name = m_Textures[m_Ring];
        layer.ActiveTexture(0);
        if (m_TextureRows[m_Ring] < m_Rows)
        {
            layer.DeleteTexture(name);
            name = layer.GenTexture();
            layer.BindTexture(name, GL_TEXTURE_2D);
            layer.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            layer.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            layer.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            layer.gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, static_cast<GLsizei>(m_Rows), 0, GL_RGBA,
                                  GL_FLOAT, nullptr);
            m_TextureRows[m_Ring] = m_Rows;
        }
        layer.BindTexture(name, GL_TEXTURE_2D);
        layer.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, static_cast<GLsizei>(m_Rows), GL_RGBA, GL_FLOAT,
                                 m_Floats.data());
        // The device's own unit bindings no longer describe unit 0.
        m_Device.GetTextureUnits().InvalidateBindings();
    }
    void Bind(GLint /*boneLocation*/) override
    {
        CallLayerGLES& layer = m_Device.GetApi();
        layer.ActiveTexture(0);
        layer.BindTexture(m_Textures[m_Ring], GL_TEXTURE_2D);
        m_Device.GetTextureUnits().InvalidateBindings();
    }
    void AfterDraw() override
    {
        CallLayerGLES& layer = m_Device.GetApi();
        layer.BindTexture(0, GL_TEXTURE_2D);
        m_Ring = (m_Ring + 1) % kTextureRing;
    }
    bool CanHold(std::uint32_t boneCount) const override { return TextureHolds(boneCount); }

private:
    dynamic_array<float> m_Floats = dynamic_array<float>(kMemGfxDevice);
    std::uint64_t m_Rows = 0;
    GLuint m_Textures[kTextureRing] = {};
    std::uint64_t m_TextureRows[kTextureRing] = {};
    int m_Ring = 0;
};

struct SkinningProgram
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLint boneLocation = -1;
};

struct DeferredSkinningOperation
{
    GfxBuffer* source;
    std::uint32_t sourceStride;
    const SkinningProgram* program;
    GfxBuffer* destination;
    GpuSkinningInfoGLES* info;
    GfxBuffer* skinStream;
    int vertexCount;
    int bonesPerVertex;
    std::uint32_t channelMask;
};

// Entries stay where they are until erased, so queued operations may point at them.
std::map<std::uint64_t, SkinningProgram> s_Programs;
GLuint s_FragmentShader = 0;
std::multimap<GLuint, DeferredSkinningOperation> s_Queue;

// At run-time clean-up the entries go without GL calls; their context is gone by then.
void ForgetProgramCache(void*)
{
    s_Programs.clear();
    s_FragmentShader = 0;
}

RegisterRuntimeInitializeAndCleanup s_ProgramCacheLifetime(nullptr, &ForgetProgramCache, 0);

bool HasLiveShader(GLuint name)
{
    return name != 0 && name != kInvalidGLName;
}

bool IsESLevel(int level)
{
    return level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
}

core::string Decimal(long long value)
{
    return core::string(std::to_string(value).c_str());
}

const SkinningProgram* BuildProgram(CallLayerGLES& layer, std::uint64_t key, std::uint32_t channelMask,
                                    int bonesPerVertex, std::uint32_t boneCapacity, int storageKind)
{
    const bool isES = IsESLevel(layer.GetContextLevel());
    if (!HasLiveShader(s_FragmentShader))
    {
        s_FragmentShader =
            layer.CompileShader(kGLShaderFragment, TransformFeedbackSkinning::GenerateFragmentShaderSource(isES).c_str());
        if (!layer.CheckShader(s_FragmentShader))
        {
            LogPrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
    }
    const core::string vertexText = TransformFeedbackSkinning::GenerateVertexShaderSource(
        channelMask, bonesPerVertex, boneCapacity, storageKind, isES);
    GLuint vertexShader = layer.CompileShader(kGLShaderVertex, vertexText.c_str());
    if (!layer.CheckShader(vertexShader))
    {
        LogPrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    GLuint program = layer.CreateProgram(vertexShader, 0, 0, 0, s_FragmentShader);
    const char* varyings[3];
    GLsizei varyingCount = 0;
    if ((channelMask & kChannelPosition) != 0)
        varyings[varyingCount++] = "out_pos";
    if ((channelMask & kChannelNormal) != 0)
        varyings[varyingCount++] = "out_normal";
    if ((channelMask & kChannelTangent) != 0)
        varyings[varyingCount++] = "out_tangent";
    layer.gl.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    layer.LinkProgram(program);
    if (!layer.CheckProgram(program))
    {
        LogPrintf("ERROR: Unable to link Transform Feedback shader!\n");
        layer.DeleteShader(vertexShader);
        return nullptr;
    }
    GLint boneLocation = -1;
    if (storageKind == kGpuSkinningUniformBuffer)
    {
        const GLuint block = layer.gl.glGetUniformBlockIndex(program, "MtxBlock");
        layer.gl.glUniformBlockBinding(program, block, 0);
        boneLocation = static_cast<GLint>(block);
    }
    else if (storageKind == kGpuSkinningTexture)
    {
        boneLocation = layer.gl.glGetUniformLocation(program, "bones");
        layer.UseProgram(program, false);
        layer.gl.glUniform1i(boneLocation, 0);
    }
    else
    {
        boneLocation = layer.gl.glGetUniformLocation(program, "bones");
    }
    SkinningProgram& entry = s_Programs[key];
    entry.program = program;
    entry.vertexShader = vertexShader;
    entry.boneLocation = boneLocation;
    return &entry;
}

int SkinStride(int bonesPerVertex)
{
    return bonesPerVertex == 4 ? 32 : bonesPerVertex == 2 ? 16 : 4;
}

void RunOperation(GfxDeviceGLES& device, const DeferredSkinningOperation& op)
{
    CallLayerGLES& layer = device.GetApi();
    GfxBufferGLES* destination = static_cast<GfxBufferGLES*>(op.destination);
    DataBufferGLES& target = destination->PrepareForGPUWrite();
    layer.BindTransformFeedbackBuffer(0, target.GetName());
    layer.UseProgram(op.program->program, false);
    GpuSkinningBoneStorage* storage = op.info->GetStorage();
    storage->Bind(op.program->boneLocation);

    VertexDeclaration declaration = {};
    VertexChannelLayout* channels = declaration.key.channels;
    const bool hasNormal = (op.channelMask & kChannelNormal) != 0;
    channels[0] = VertexChannelLayout{0, 0, kVertexFormatFloat, 3};
    if (hasNormal)
        channels[1] = VertexChannelLayout{0, 12, kVertexFormatFloat, 3};
    if ((op.channelMask & kChannelTangent) != 0)
        channels[7] = VertexChannelLayout{0, static_cast<std::uint8_t>(hasNormal ? 24 : 12), kVertexFormatFloat, 4};
    const std::uint8_t bones = static_cast<std::uint8_t>(op.bonesPerVertex);
    if (op.bonesPerVertex > 1)
    {
        channels[4] = VertexChannelLayout{1, static_cast<std::uint8_t>(bones * 4), kVertexFormatUInt32, bones};
        channels[5] = VertexChannelLayout{1, 0, kVertexFormatFloat, bones};
    }
    else
    {
        channels[4] = VertexChannelLayout{1, 0, kVertexFormatUInt32, 1};
    }
    std::uint32_t mask = (op.channelMask & (kChannelNormal | kChannelTangent)) | kChannelPosition | kChannelBoneIndices;
    if (op.bonesPerVertex > 1)
        mask |= kChannelBoneWeights;
    declaration.key.wantedChannels = mask;
    const GLVertexStream streams[2] = {
        GLStreamOf(VertexStreamSource{op.source, op.sourceStride}),
        GLStreamOf(VertexStreamSource{op.skinStream, static_cast<std::uint32_t>(SkinStride(op.bonesPerVertex))}),
    };
    SetVertexAttribs(device, mask, declaration, streams, 0, 2, 0);
    layer.DrawCapture(kPrimitivePoints, op.vertexCount);
    storage->AfterDraw();
    target.StampFrameUse();
}
} // namespace

bool GpuSkinningBoneStorage::KindCanHold(GpuSkinningStorageKind kind, std::uint32_t boneCount)
{
    switch (kind)
    {
        case kGpuSkinningUniformArray:
            return UniformArrayHolds(boneCount);
        case kGpuSkinningUniformBuffer:
            return UniformBufferHolds(boneCount);
        default:
            return TextureHolds(boneCount);
    }
}

GpuSkinningInfoGLES::~GpuSkinningInfoGLES()
{
    MOXEL_DELETE(m_Storage, kMemGfxDevice);
}

void GpuSkinningInfoGLES::SetBoneMatrices(const Matrix4x4f* matrices, std::uint32_t boneCount)
{
    if (matrices == nullptr && boneCount != 0)
        return;
    // Rounded up to a multiple of 8, computed without wrapping.
    const std::uint64_t rounded = (static_cast<std::uint64_t>(boneCount) + 7) & ~std::uint64_t(7);
    if (rounded > 0xFFFFFFF8u)
        return;
    const std::uint32_t capacity = static_cast<std::uint32_t>(rounded);
    if (capacity != m_BoneCapacity && m_Storage != nullptr && !m_Storage->CanHold(capacity))
    {
        MOXEL_DELETE(m_Storage, kMemGfxDevice);
        m_Storage = nullptr;
    }
    m_BoneCapacity = capacity;
    if (m_Storage == nullptr)
    {
        if (UniformArrayHolds(capacity))
            m_Storage = MOXEL_NEW(UniformArrayBoneStorage, kMemGfxDevice, m_Device);
        else if (HasUniformBuffers() && UniformBufferHolds(capacity))
            m_Storage = MOXEL_NEW(UniformBufferBoneStorage, kMemGfxDevice, m_Device);
        else
            m_Storage = MOXEL_NEW(TextureBoneStorage, kMemGfxDevice, m_Device);
    }
    float* data = m_Storage->Lock(static_cast<std::size_t>(capacity) * kFloatsPerBone);
    if (data == nullptr)
        return;
    for (std::uint32_t bone = 0; bone < boneCount; ++bone)
    {
        const Matrix4x4f& m = matrices[bone];
        float* rows = data + static_cast<std::size_t>(bone) * kFloatsPerBone;
        for (int r = 0; r < 3; ++r)
        {
            rows[r * 4 + 0] = m[r];
            rows[r * 4 + 1] = m[r + 4];
            rows[r * 4 + 2] = m[r + 8];
            rows[r * 4 + 3] = m[r + 12];
        }
    }
    m_Storage->Unlock();
}

namespace TransformFeedbackSkinning
{
namespace
{
bool s_Offered = false;
} // namespace

void SetOffered(bool offered)
{
    s_Offered = offered;
}

bool IsOffered()
{
    return s_Offered;
}

std::uint64_t ProgramKey(std::uint32_t channelMask, int bonesPerVertex, int storageKind, std::uint32_t boneCapacity)
{
    return static_cast<std::uint64_t>(channelMask & 0xFFFFu) +
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(bonesPerVertex) & 7u) << 16) +
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(storageKind) & 63u) << 19) +
           (static_cast<std::uint64_t>(boneCapacity) << 25);
}

core::string GenerateVertexShaderSource(std::uint32_t channelMask, int bonesPerVertex, std::uint32_t boneCapacity,
                                        int storageKind, bool isES)
{
    const char* P = isES ? " highp " : " ";
    const bool hasNormal = (channelMask & kChannelNormal) != 0;
    const bool hasTangent = (channelMask & kChannelTangent) != 0;
    core::string text(kMemTempAlloc);
    text += "#version ";
    text += isES ? "300 es\n" : "150\n";
    text += "\n";
    if (!isES)
        text += "#extension GL_ARB_explicit_attrib_location : enable\n";
    text += "const int max_bone_count = ";
    text += Decimal(boneCapacity);
    text += ";\nconst";
    text += P;
    text += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    text += P;
    text += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    if (hasNormal)
        text += "layout(location=1) in vec3 in_normal;\n";
    const int boneLocation = hasNormal ? 2 : 1;
    bool hasWeights = true;
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        text += "layout(location=";
        text += Decimal(boneLocation);
        text += bonesPerVertex == 2 ? ") in ivec2 in_boneIndices;\n" : ") in ivec4 in_boneIndices;\n";
        text += "layout(location=";
        text += Decimal(boneLocation + 1);
        text += bonesPerVertex == 2 ? ") in vec2 in_boneWeights;\n" : ") in vec4 in_boneWeights;\n";
    }
    else
    {
        hasWeights = false;
        text += "layout(location=";
        text += Decimal(boneLocation);
        text += ") in int in_boneIndices;\n";
    }
    if (hasTangent)
    {
        text += "layout(location=";
        text += Decimal(boneLocation + (hasWeights ? 2 : 1));
        text += ") in vec4 in_tangent;\n";
    }
    text += "out vec3 out_pos;\n";
    if (hasNormal)
        text += "out vec3 out_normal;\n";
    if (hasTangent)
        text += "out vec4 out_tangent;\n";
    text += "\n";
    // An index past the bones reads the last bone instead of memory past the matrices.
    text += "#define BONE_INDEX(idx) clamp(int(idx), 0, max_bone_count - 1)\n";
    if (storageKind == kGpuSkinningUniformBuffer)
    {
        text += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
        text += "#define GET_MATRIX(idx) mat4( Matrices.bones[BONE_INDEX(idx)*3 + 0], "
                "Matrices.bones[BONE_INDEX(idx)*3 + 1], Matrices.bones[BONE_INDEX(idx)*3 + 2]";
    }
    else if (storageKind == kGpuSkinningTexture)
    {
        text += "uniform sampler2D bones;\n";
        text += "#define GET_MATRIX(idx) mat4(";
        text += "textureLod(bones, vec2(0.166, (float(BONE_INDEX(idx)) * max_bone_count_inv) + half_texel), 0.0), ";
        text += "textureLod(bones, vec2(0.5, (float(BONE_INDEX(idx)) * max_bone_count_inv) + half_texel), 0.0), ";
        text += "textureLod(bones, vec2(0.833, (float(BONE_INDEX(idx)) * max_bone_count_inv) + half_texel), 0.0) ";
    }
    else
    {
        text += "uniform vec4 bones[max_bone_count*3];\n";
        text += "#define GET_MATRIX(idx) mat4( bones[BONE_INDEX(idx)*3 + 0], bones[BONE_INDEX(idx)*3 + 1], "
                "bones[BONE_INDEX(idx)*3 + 2]";
    }
    text += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (hasWeights)
    {
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        text += "\tif(in_boneWeights[1] > 0.0)\n";
        text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            text += "\tif(in_boneWeights[2] > 0.0)\n";
            text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            text += "\tif(in_boneWeights[3] > 0.0)\n";
            text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
    {
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    }
    text += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if (hasNormal)
        text += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    if (hasTangent)
        text += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    text += "}\n";
    return text;
}

core::string GenerateFragmentShaderSource(bool isES)
{
    core::string text(kMemTempAlloc);
    text += "#version ";
    text += isES ? "300 es" : "150";
    text += "\n\n";
    if (isES)
        text += "precision lowp float;\n";
    text += "out vec4 outcol;\n";
    text += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return text;
}

void SkinOnGPU(GfxDeviceGLES& device, const VertexStreamSource& source, GfxBuffer* skinStream,
               GpuSkinningInfoGLES* info, GfxBuffer* destination, int vertexCount, int bonesPerVertex,
               std::uint32_t channelMask, bool flushNow)
{
    if (info == nullptr || info->GetStorage() == nullptr || source.buffer == nullptr || skinStream == nullptr ||
        destination == nullptr || vertexCount <= 0 || (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4))
    {
        ErrorString(FormatString("OpenGL: GPU skinning of %d vertices with %d bones per vertex is refused (it needs "
                                 "bone matrices, buffers and 1, 2 or 4 bones)",
                                 vertexCount, bonesPerVertex)
                        .c_str());
        if (flushNow)
            FlushDeferred(device);
        return;
    }
    const std::uint32_t capacity = info->GetBoneCapacity();
    const int kind = info->GetStorage()->GetKind();
    const std::uint64_t key = ProgramKey(channelMask, bonesPerVertex, kind, capacity);
    const SkinningProgram* program = nullptr;
    const auto found = s_Programs.find(key);
    if (found != s_Programs.end())
        program = &found->second;
    else
        program = BuildProgram(device.GetApi(), key, channelMask, bonesPerVertex, capacity, kind);
    if (program != nullptr)
        s_Queue.emplace(program->program, DeferredSkinningOperation{source.buffer, source.stride, program, destination,
                                                                    info, skinStream, vertexCount, bonesPerVertex,
                                                                    channelMask});
    if (flushNow)
        FlushDeferred(device);
}

void FlushDeferred(GfxDeviceGLES& device)
{
    if (s_Queue.empty())
        return;
    CallLayerGLES& layer = device.GetApi();
    layer.Enable(kGLCapRasterizerDiscard);
    for (const auto& entry : s_Queue)
        RunOperation(device, entry.second);
    s_Queue.clear();
    layer.Disable(kGLCapRasterizerDiscard);
    if (layer.GetCapabilities().glMaxUniformBufferBindings > 0)
        layer.BindUniformBuffer(0, 0);
    layer.BindTransformFeedbackBuffer(0, 0);
}

bool HasQueuedWork()
{
    return !s_Queue.empty();
}

void ReleaseShaders(CallLayerGLES& layer)
{
    layer.DeleteShader(s_FragmentShader);
    s_FragmentShader = kInvalidGLName;
    for (auto& entry : s_Programs)
    {
        SkinningProgram& program = entry.second;
        if (layer.GetProgram() == program.program)
            layer.UseProgram(0, false);
        layer.DeleteProgram(program.program);
        layer.DeleteShader(program.vertexShader);
    }
    s_Programs.clear();
}

void ForgetShaders()
{
    ForgetProgramCache(nullptr);
    s_FragmentShader = kInvalidGLName;
}

std::size_t GetProgramCount()
{
    return s_Programs.size();
}
} // namespace TransformFeedbackSkinning
