// GPU skinning by transform feedback on llvmpipe: the captured vertices of 1, 2 and 4 bones per
// vertex in each bone storage equal a CPU skinning of the same mesh, bone capacities round to
// multiples of 8 and keep a storage that still holds them, programs are cached per key, queued
// work runs before a record goes, and the generated stage texts pass glslangValidator for OpenGL
// ES and desktop GL.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLSLValidator.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr std::uint32_t kPosition = 1u << 0;
constexpr std::uint32_t kNormal = 1u << 1;
constexpr std::uint32_t kTangent = 1u << 7;
constexpr int kVertices = 61;
// Captured floats agree with the CPU within this much per unit of magnitude (llvmpipe computes
// in single precision, with fused multiply-adds where it likes).
constexpr float kTolerance = 2e-5f;

struct Vertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

float Wave(int i, int salt)
{
    return std::sin(static_cast<float>(i * 7 + salt * 13) * 0.37f) * (1.0f + static_cast<float>(salt % 3));
}

// General affine matrices: rotation, shear, scale and translation all differ per bone.
std::vector<Matrix4x4f> Bones(int count)
{
    std::vector<Matrix4x4f> bones;
    for (int b = 0; b < count; ++b)
    {
        float data[16];
        for (int column = 0; column < 4; ++column)
        {
            for (int row = 0; row < 3; ++row)
                data[column * 4 + row] = Wave(b, column * 3 + row) * (column == 3 ? 2.0f : 0.6f) +
                                         (row == column ? 1.0f : 0.0f);
            data[column * 4 + 3] = column == 3 ? 1.0f : 0.0f;
        }
        bones.emplace_back(data);
    }
    return bones;
}

std::vector<Vertex> Mesh()
{
    std::vector<Vertex> vertices(kVertices);
    for (int i = 0; i < kVertices; ++i)
    {
        Vertex& v = vertices[i];
        for (int c = 0; c < 3; ++c)
        {
            v.position[c] = Wave(i, c + 20) * 3.0f;
            v.normal[c] = Wave(i, c + 30);
            v.tangent[c] = Wave(i, c + 40);
        }
        v.tangent[3] = i % 2 == 0 ? 1.0f : -1.0f;
    }
    return vertices;
}

// Per vertex: for 1 bone an index; for 2 or 4 that many weights (the later ones sometimes 0), then
// as many indices.
std::vector<std::uint32_t> Skin(int bonesPerVertex, int boneCount)
{
    std::vector<std::uint32_t> words;
    for (int i = 0; i < kVertices; ++i)
    {
        if (bonesPerVertex == 1)
        {
            words.push_back(static_cast<std::uint32_t>((i * 5 + 3) % boneCount));
            continue;
        }
        float weights[4] = {};
        float sum = 0.0f;
        for (int k = 0; k < bonesPerVertex; ++k)
        {
            weights[k] = (k > 0 && (i + k) % 4 == 0) ? 0.0f : 0.2f + std::fabs(Wave(i, k + 50));
            sum += weights[k];
        }
        for (int k = 0; k < bonesPerVertex; ++k)
        {
            const float w = weights[k] / sum;
            std::uint32_t bits;
            std::memcpy(&bits, &w, 4);
            words.push_back(bits);
        }
        for (int k = 0; k < bonesPerVertex; ++k)
            words.push_back(static_cast<std::uint32_t>((i * 3 + k * 7 + 1) % boneCount));
    }
    return words;
}

// The source stream's bytes for the channel mask: position, then normal, then tangent.
std::vector<float> SourceFloats(const std::vector<Vertex>& vertices, std::uint32_t mask)
{
    std::vector<float> floats;
    for (const Vertex& v : vertices)
    {
        floats.insert(floats.end(), v.position, v.position + 3);
        if ((mask & kNormal) != 0)
            floats.insert(floats.end(), v.normal, v.normal + 3);
        if ((mask & kTangent) != 0)
            floats.insert(floats.end(), v.tangent, v.tangent + 4);
    }
    return floats;
}

int FloatsPerVertex(std::uint32_t mask)
{
    return 3 + ((mask & kNormal) != 0 ? 3 : 0) + ((mask & kTangent) != 0 ? 4 : 0);
}

// The CPU skinning: the weighted sum of the bone matrices (weights after the first only when
// above 0, as the shader does) applied to the position, and its 3x3 part to normal and tangent.
std::vector<float> SkinOnCPU(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& skin,
                             const std::vector<Matrix4x4f>& bones, int bonesPerVertex, std::uint32_t mask,
                             int capacity)
{
    std::vector<float> out;
    const int wordsPerVertex = bonesPerVertex == 1 ? 1 : bonesPerVertex * 2;
    for (int i = 0; i < kVertices; ++i)
    {
        const std::uint32_t* words = skin.data() + i * wordsPerVertex;
        float m[16] = {};
        for (int k = 0; k < bonesPerVertex; ++k)
        {
            float weight = 1.0f;
            std::uint32_t index = words[0];
            if (bonesPerVertex > 1)
            {
                std::memcpy(&weight, &words[k], 4);
                index = words[bonesPerVertex + k];
                if (k > 0 && !(weight > 0.0f))
                    continue;
            }
            // The shader clamps indices to the bones it has.
            if (index >= static_cast<std::uint32_t>(capacity))
                index = static_cast<std::uint32_t>(capacity - 1);
            const Matrix4x4f& bone = index < bones.size() ? bones[index] : bones.back();
            for (int e = 0; e < 16; ++e)
                m[e] += bone[e] * weight;
        }
        const Vertex& v = vertices[i];
        auto apply = [&](const float* in, float w, float* result) {
            for (int r = 0; r < 3; ++r)
                result[r] = m[r] * in[0] + m[r + 4] * in[1] + m[r + 8] * in[2] + m[r + 12] * w;
        };
        float p[3];
        apply(v.position, 1.0f, p);
        out.insert(out.end(), p, p + 3);
        if ((mask & kNormal) != 0)
        {
            float n[3];
            apply(v.normal, 0.0f, n);
            out.insert(out.end(), n, n + 3);
        }
        if ((mask & kTangent) != 0)
        {
            float t[3];
            apply(v.tangent, 0.0f, t);
            out.insert(out.end(), t, t + 3);
            out.push_back(v.tangent[3]);
        }
    }
    return out;
}

class TransformFeedbackSkinningTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedCaps = GetGraphicsCaps()->gles;
        TransformFeedbackSkinning::SetOffered(true);
        m_GetBufferSubData =
            reinterpret_cast<PFNGLGETNAMEDBUFFERSUBDATAPROC>(SDL_GL_GetProcAddress("glGetNamedBufferSubData"));
        ASSERT_NE(m_GetBufferSubData, nullptr);
    }
    void TearDown() override
    {
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        GetGraphicsCaps()->gles = m_SavedCaps;
        TransformFeedbackSkinning::SetOffered(false);
        GLDeviceTest::TearDown();
    }

    GfxBuffer* Buffer(std::size_t bytes, const void* data, std::uint32_t stride)
    {
        const GfxBufferDesc desc{static_cast<std::uint32_t>(bytes), kGfxBufferTargetVertex, kGfxBufferUsageStatic,
                                 stride};
        GfxBuffer* buffer = m_Device->CreateBuffer(desc, data, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }

    std::vector<float> ReadBack(GfxBuffer* buffer, std::size_t floats)
    {
        std::vector<float> values(floats, -12345.0f);
        m_GetBufferSubData(GetGLBufferName(buffer), 0, static_cast<GLsizeiptr>(floats * 4), values.data());
        return values;
    }

    // Forces the storage kind by the limits the choice reads: a small uniform limit leaves the
    // uniform buffer, a small block size also the texture.
    void ForceKind(int kind)
    {
        GraphicsCapsGLES& gles = GetGraphicsCaps()->gles;
        gles = m_SavedCaps;
        if (kind >= kGpuSkinningUniformBuffer)
            gles.glMaxVertexUniformComponents = 64;
        if (kind == kGpuSkinningTexture)
            gles.glMaxUniformBlockSize = 48 * 4;
    }

    // Skins the mesh and returns the largest difference from the CPU, scaled by magnitude.
    float SkinAndCompare(int kind, int bonesPerVertex, std::uint32_t mask, int boneCount, bool forceKind = true)
    {
        if (forceKind)
            ForceKind(kind);
        const std::vector<Matrix4x4f> bones = Bones(boneCount);
        const std::vector<Vertex> mesh = Mesh();
        const std::vector<std::uint32_t> skin = Skin(bonesPerVertex, boneCount);
        const std::vector<float> source = SourceFloats(mesh, mask);
        const int floatsPerVertex = FloatsPerVertex(mask);
        GfxBuffer* sourceBuffer = Buffer(source.size() * 4, source.data(), floatsPerVertex * 4);
        GfxBuffer* skinBuffer = Buffer(skin.size() * 4, skin.data(), 0);
        GfxBuffer* destination = Buffer(static_cast<std::size_t>(kVertices) * floatsPerVertex * 4, nullptr, 0);

        auto* info = static_cast<GpuSkinningInfoGLES*>(m_Device->CreateGpuSkinningInfo());
        EXPECT_NE(info, nullptr);
        if (info == nullptr)
            return 1e9f;
        info->SetBoneMatrices(bones.data(), static_cast<std::uint32_t>(boneCount));
        EXPECT_NE(info->GetStorage(), nullptr);
        if (info->GetStorage() == nullptr)
            return 1e9f;
        EXPECT_EQ(info->GetStorage()->GetKind(), kind);
        const VertexStreamSource stream{sourceBuffer, static_cast<std::uint32_t>(floatsPerVertex * 4)};
        m_Device->SkinOnGPU(stream, skinBuffer, info, destination, kVertices, bonesPerVertex, mask, true);
        EXPECT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_FALSE(TransformFeedbackSkinning::HasQueuedWork());

        const std::vector<float> expected =
            SkinOnCPU(mesh, skin, bones, bonesPerVertex, mask, static_cast<int>(info->GetBoneCapacity()));
        const std::vector<float> captured = ReadBack(destination, expected.size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            const float difference = std::fabs(captured[i] - expected[i]) / (1.0f + std::fabs(expected[i]));
            if (!(difference <= worst))
                worst = std::isnan(difference) ? 1e9f : difference;
        }
        m_Device->DeleteGpuSkinningInfo(info);
        return worst;
    }

    GraphicsCapsGLES m_SavedCaps;
    PFNGLGETNAMEDBUFFERSUBDATAPROC m_GetBufferSubData = nullptr;
    std::vector<GfxBuffer*> m_Buffers;
};

TEST_F(TransformFeedbackSkinningTest, OneTwoAndFourBonesInEachStorageMatchTheCPU)
{
    for (int kind : {kGpuSkinningUniformArray, kGpuSkinningUniformBuffer, kGpuSkinningTexture})
    {
        for (int bonesPerVertex : {1, 2, 4})
        {
            const float worst = SkinAndCompare(kind, bonesPerVertex, kPosition | kNormal | kTangent, 13);
            EXPECT_LE(worst, kTolerance) << "storage " << kind << ", " << bonesPerVertex << " bones";
        }
    }
}

TEST_F(TransformFeedbackSkinningTest, PositionsAloneAndTangentsWithoutNormalsKeepTheirLayout)
{
    EXPECT_LE(SkinAndCompare(kGpuSkinningUniformArray, 2, kPosition, 5), kTolerance);
    EXPECT_LE(SkinAndCompare(kGpuSkinningUniformBuffer, 4, kPosition | kTangent, 9), kTolerance);
    EXPECT_LE(SkinAndCompare(kGpuSkinningTexture, 1, kPosition | kNormal, 3), kTolerance);
}

int RoundedToEight(int bones)
{
    return (bones + 7) / 8 * 8;
}

TEST_F(TransformFeedbackSkinningTest, TheDevicesOwnLimitsChooseTheStorageForLargeBoneCounts)
{
    // llvmpipe: 16384 vertex uniform components and 64 KiB blocks give the array capacities below
    // 1362 bones and the uniform buffer up to 1365, so no multiple of 8 falls to the uniform buffer
    // there; the texture takes the rest.
    const GraphicsCapsGLES& gles = GetGraphicsCaps()->gles;
    const int arrayLimit = (gles.glMaxVertexUniformComponents / 4 - 10) / 3;
    const int blockLimit = gles.glMaxUniformBlockSize / 48;
    ASSERT_GT(arrayLimit, 408);
    EXPECT_LE(SkinAndCompare(kGpuSkinningUniformArray, 4, kPosition | kNormal, 400, false), kTolerance);
    if (RoundedToEight(arrayLimit + 1) <= blockLimit)
    {
        EXPECT_LE(SkinAndCompare(kGpuSkinningUniformBuffer, 4, kPosition | kNormal, arrayLimit + 1, false),
                  kTolerance);
    }
    const int beyondBoth = std::max(arrayLimit, blockLimit) + 1;
    ASSERT_GE(GetGraphicsCaps()->textureSizeLimit, RoundedToEight(beyondBoth));
    EXPECT_LE(SkinAndCompare(kGpuSkinningTexture, 2, kPosition | kNormal, beyondBoth, false), kTolerance);
}

TEST_F(TransformFeedbackSkinningTest, CapacitiesRoundToEightsAndAStorageThatStillHoldsStays)
{
    auto* info = static_cast<GpuSkinningInfoGLES*>(m_Device->CreateGpuSkinningInfo());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetBoneCapacity(), 0u);
    EXPECT_EQ(info->GetStorage(), nullptr);
    const GraphicsCapsGLES& gles = GetGraphicsCaps()->gles;
    const int arrayLimit = (gles.glMaxVertexUniformComponents / 4 - 10) / 3;
    const int blockLimit = gles.glMaxUniformBlockSize / 48;
    const std::vector<Matrix4x4f> bones = Bones(arrayLimit + 9);
    struct Step
    {
        std::uint32_t bones;
        std::uint32_t capacity;
    };
    for (const Step& step : {Step{1, 8}, Step{8, 8}, Step{9, 16}, Step{0, 0}, Step{17, 24}})
    {
        info->SetBoneMatrices(bones.data(), step.bones);
        EXPECT_EQ(info->GetBoneCapacity(), step.capacity) << step.bones;
    }
    ASSERT_NE(info->GetStorage(), nullptr);
    EXPECT_EQ(info->GetStorage()->GetKind(), kGpuSkinningUniformArray);
    const GpuSkinningBoneStorage* first = info->GetStorage();
    info->SetBoneMatrices(bones.data(), 40);
    EXPECT_EQ(info->GetStorage(), first) << "the array still holds 40 bones";

    // Past the array's limit the storage is replaced (by the uniform buffer where its blocks hold
    // the bones, else the texture); back below the limit the new storage stays.
    const int replacement =
        RoundedToEight(arrayLimit + 1) <= blockLimit ? kGpuSkinningUniformBuffer : kGpuSkinningTexture;
    info->SetBoneMatrices(bones.data(), static_cast<std::uint32_t>(arrayLimit + 1));
    ASSERT_NE(info->GetStorage(), nullptr);
    EXPECT_EQ(info->GetStorage()->GetKind(), replacement);
    info->SetBoneMatrices(bones.data(), 8);
    EXPECT_EQ(info->GetStorage()->GetKind(), replacement);
    EXPECT_EQ(info->GetBoneCapacity(), 8u);

    // With smaller limits the uniform buffer takes what the array cannot hold, and stays likewise.
    m_Device->DeleteGpuSkinningInfo(info);
    ForceKind(kGpuSkinningUniformBuffer);
    info = static_cast<GpuSkinningInfoGLES*>(m_Device->CreateGpuSkinningInfo());
    ASSERT_NE(info, nullptr);
    info->SetBoneMatrices(bones.data(), 16);
    ASSERT_NE(info->GetStorage(), nullptr);
    EXPECT_EQ(info->GetStorage()->GetKind(), kGpuSkinningUniformBuffer);
    m_Device->DeleteGpuSkinningInfo(info);

    TransformFeedbackSkinning::SetOffered(false);
    EXPECT_EQ(m_Device->CreateGpuSkinningInfo(), nullptr) << "no record without the capability";
}

TEST_F(TransformFeedbackSkinningTest, IndicesPastTheBonesReadTheLastBone)
{
    const std::vector<Matrix4x4f> bones = Bones(8);
    const std::vector<Vertex> mesh = Mesh();
    std::vector<std::uint32_t> skin(kVertices);
    for (int i = 0; i < kVertices; ++i)
        skin[i] = i % 3 == 0 ? 1000u + static_cast<std::uint32_t>(i) : i % 3 == 1 ? 0x7FFFFFFFu : 8u;
    const std::vector<float> source = SourceFloats(mesh, kPosition);
    GfxBuffer* sourceBuffer = Buffer(source.size() * 4, source.data(), 12);
    GfxBuffer* skinBuffer = Buffer(skin.size() * 4, skin.data(), 4);
    GfxBuffer* destination = Buffer(static_cast<std::size_t>(kVertices) * 12, nullptr, 0);
    auto* info = static_cast<GpuSkinningInfoGLES*>(m_Device->CreateGpuSkinningInfo());
    ASSERT_NE(info, nullptr);
    info->SetBoneMatrices(bones.data(), 8);
    m_Device->SkinOnGPU(VertexStreamSource{sourceBuffer, 12}, skinBuffer, info, destination, kVertices, 1, kPosition,
                        true);
    const std::vector<float> expected = SkinOnCPU(mesh, skin, bones, 1, kPosition, 8);
    const std::vector<float> captured = ReadBack(destination, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(captured[i], expected[i], kTolerance * (1.0f + std::fabs(expected[i]))) << i;
    m_Device->DeleteGpuSkinningInfo(info);
}

TEST_F(TransformFeedbackSkinningTest, QueuedWorkRunsInOneFlushAndBeforeItsRecordIsDeleted)
{
    const std::vector<Matrix4x4f> bonesA = Bones(8);
    std::vector<Matrix4x4f> bonesB = Bones(12);
    const std::vector<Vertex> mesh = Mesh();
    const std::vector<std::uint32_t> skin = Skin(2, 8);
    const std::vector<float> source = SourceFloats(mesh, kPosition | kNormal);
    GfxBuffer* sourceBuffer = Buffer(source.size() * 4, source.data(), 24);
    GfxBuffer* skinBuffer = Buffer(skin.size() * 4, skin.data(), 16);
    GfxBuffer* first = Buffer(static_cast<std::size_t>(kVertices) * 24, nullptr, 0);
    GfxBuffer* second = Buffer(static_cast<std::size_t>(kVertices) * 24, nullptr, 0);
    auto* a = static_cast<GpuSkinningInfoGLES*>(m_Device->CreateGpuSkinningInfo());
    auto* b = static_cast<GpuSkinningInfoGLES*>(m_Device->CreateGpuSkinningInfo());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->SetBoneMatrices(bonesA.data(), 8);
    b->SetBoneMatrices(bonesB.data(), 12);
    const std::size_t programsBefore = TransformFeedbackSkinning::GetProgramCount();
    const VertexStreamSource stream{sourceBuffer, 24};
    m_Device->SkinOnGPU(stream, skinBuffer, a, first, kVertices, 2, kPosition | kNormal, false);
    m_Device->SkinOnGPU(stream, skinBuffer, a, first, kVertices, 2, kPosition | kNormal, false);
    EXPECT_EQ(TransformFeedbackSkinning::GetProgramCount(), programsBefore + 1) << "one key, one program";
    m_Device->SkinOnGPU(stream, skinBuffer, b, second, kVertices, 2, kPosition | kNormal, false);
    EXPECT_EQ(TransformFeedbackSkinning::GetProgramCount(), programsBefore + 2) << "capacity 16 has its own";
    EXPECT_TRUE(TransformFeedbackSkinning::HasQueuedWork());
    // Deleting a queued record runs the queue first.
    m_Device->DeleteGpuSkinningInfo(b);
    EXPECT_FALSE(TransformFeedbackSkinning::HasQueuedWork());
    const std::vector<float> expectedA = SkinOnCPU(mesh, skin, bonesA, 2, kPosition | kNormal, 8);
    const std::vector<float> expectedB = SkinOnCPU(mesh, skin, bonesB, 2, kPosition | kNormal, 16);
    const std::vector<float> capturedA = ReadBack(first, expectedA.size());
    const std::vector<float> capturedB = ReadBack(second, expectedB.size());
    for (std::size_t i = 0; i < expectedA.size(); ++i)
    {
        ASSERT_NEAR(capturedA[i], expectedA[i], kTolerance * (1.0f + std::fabs(expectedA[i]))) << i;
        ASSERT_NEAR(capturedB[i], expectedB[i], kTolerance * (1.0f + std::fabs(expectedB[i]))) << i;
    }
    m_Device->DeleteGpuSkinningInfo(a);
}

TEST_F(TransformFeedbackSkinningTest, RequestsWithoutBonesOrWithOtherBoneCountsAreRefused)
{
    GfxBuffer* buffer = Buffer(256, nullptr, 0);
    auto* info = static_cast<GpuSkinningInfoGLES*>(m_Device->CreateGpuSkinningInfo());
    ASSERT_NE(info, nullptr);
    LogCapture log;
    m_Device->SkinOnGPU(VertexStreamSource{buffer, 12}, buffer, info, buffer, 4, 1, kPosition, true);
    const std::vector<Matrix4x4f> bones = Bones(8);
    info->SetBoneMatrices(bones.data(), 8);
    for (int bonesPerVertex : {0, 3, 5, -1})
        m_Device->SkinOnGPU(VertexStreamSource{buffer, 12}, buffer, info, buffer, 4, bonesPerVertex, kPosition,
                            true);
    ASSERT_EQ(log.Entries().size(), 5u);
    EXPECT_EQ(log.Entries()[1].message, "OpenGL: GPU skinning of 4 vertices with 0 bones per vertex is refused (it "
                                        "needs bone matrices, buffers and 1, 2 or 4 bones)");
    EXPECT_FALSE(TransformFeedbackSkinning::HasQueuedWork());
    m_Device->DeleteGpuSkinningInfo(info);
}

TEST(TransformFeedbackSkinningTexts, EveryVariantPassesTheValidatorOnESAndDesktop)
{
    for (bool isES : {false, true})
    {
        std::string output;
        const core::string fragment = TransformFeedbackSkinning::GenerateFragmentShaderSource(isES);
        EXPECT_TRUE(ValidatorAccepts(fragment.c_str(), "frag", output)) << output << fragment.c_str();
        for (int kind : {kGpuSkinningUniformArray, kGpuSkinningUniformBuffer, kGpuSkinningTexture})
            for (int bones : {1, 2, 4})
                for (std::uint32_t mask : {kPosition, kPosition | kNormal, kPosition | kTangent,
                                           kPosition | kNormal | kTangent})
                {
                    const core::string text =
                        TransformFeedbackSkinning::GenerateVertexShaderSource(mask, bones, 24, kind, isES);
                    EXPECT_TRUE(ValidatorAccepts(text.c_str(), "vert", output))
                        << output << text.c_str();
                }
    }
}

TEST(TransformFeedbackSkinningTexts, TheTextOfOneBoneInAUniformArrayAndTheProgramKey)
{
    const core::string text =
        TransformFeedbackSkinning::GenerateVertexShaderSource(kPosition | kNormal, 1, 16, kGpuSkinningUniformArray, false);
    EXPECT_STREQ(text.c_str(),
                 "#version 150\n\n#extension GL_ARB_explicit_attrib_location : enable\n"
                 "const int max_bone_count = 16;\n"
                 "const float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
                 "const float half_texel = 0.5 * max_bone_count_inv; \n"
                 "layout(location=0) in vec3 in_vertex;\n"
                 "layout(location=1) in vec3 in_normal;\n"
                 "layout(location=2) in int in_boneIndices;\n"
                 "out vec3 out_pos;\nout vec3 out_normal;\n\n"
                 "#define BONE_INDEX(idx) clamp(int(idx), 0, max_bone_count - 1)\n"
                 "uniform vec4 bones[max_bone_count*3];\n"
                 "#define GET_MATRIX(idx) mat4( bones[BONE_INDEX(idx)*3 + 0], bones[BONE_INDEX(idx)*3 + 1], "
                 "bones[BONE_INDEX(idx)*3 + 2], vec4(0.0, 0.0, 0.0, 1.0))\n\n"
                 "void main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n"
                 " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n"
                 "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n"
                 "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n"
                 "}\n");
    EXPECT_STREQ(TransformFeedbackSkinning::GenerateFragmentShaderSource(true).c_str(),
                 "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\n"
                 "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n");
    // Mask, bones, kind and capacity each have their own bits; capacities past 16 bits still differ.
    EXPECT_EQ(TransformFeedbackSkinning::ProgramKey(0x83, 4, 2, 24), 0x83u + (4u << 16) + (2u << 19) + (24ull << 25));
    EXPECT_NE(TransformFeedbackSkinning::ProgramKey(1, 1, 0, 1u << 20), TransformFeedbackSkinning::ProgramKey(1, 1, 0, 0));
}
} // namespace
