// CPU skinning: the nine kernels against a double-precision blend, the last vertex never reaching
// past either array, the job block's choices and refusals, and skinning jobs running while the
// main thread edits the mesh they read.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/SkinMeshJob.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr std::uint32_t kStride = 40; // position, normal, tangent
constexpr std::uint32_t kNormalOffset = 12;
constexpr std::uint32_t kTangentOffset = 24;
constexpr int kBoneCount = 5;

struct KernelCase
{
    const char* name;
    void (*kernel)(const SkinKernelArguments&);
    int bones;
    int channels; // 0 positions, 1 + normals, 2 + tangents
};

const KernelCase kKernelCases[] = {
    {"SkinPosition1Bone", &SkinPosition1Bone, 1, 0},
    {"SkinPosition2Bones", &SkinPosition2Bones, 2, 0},
    {"SkinPosition4Bones", &SkinPosition4Bones, 4, 0},
    {"SkinPositionNormal1Bone", &SkinPositionNormal1Bone, 1, 1},
    {"SkinPositionNormal2Bones", &SkinPositionNormal2Bones, 2, 1},
    {"SkinPositionNormal4Bones", &SkinPositionNormal4Bones, 4, 1},
    {"SkinPositionNormalTangent1Bone", &SkinPositionNormalTangent1Bone, 1, 2},
    {"SkinPositionNormalTangent2Bones", &SkinPositionNormalTangent2Bones, 2, 2},
    {"SkinPositionNormalTangent4Bones", &SkinPositionNormalTangent4Bones, 4, 2},
};

struct SkinFixtureData
{
    std::vector<float> vertices;
    alignas(16) Matrix4x4f matrices[kBoneCount];
    std::vector<std::int32_t> one;
    std::vector<BoneWeights2> two;
    std::vector<BoneWeights4> four;

    explicit SkinFixtureData(std::uint32_t count)
    {
        std::mt19937 random(132);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        std::uniform_real_distribution<float> weight(0.0f, 1.0f);
        std::uniform_int_distribution<std::int32_t> bone(0, kBoneCount - 1);
        vertices.resize(count * kStride / 4);
        for (float& f : vertices)
            f = value(random);
        for (Matrix4x4f& m : matrices)
        {
            for (int i = 0; i < 16; ++i)
                m.m_Data[i] = value(random);
        }
        for (std::uint32_t v = 0; v < count; ++v)
        {
            one.push_back(bone(random));
            // Weights as stored: they need not sum to 1.
            two.push_back(BoneWeights2{{weight(random), weight(random)}, {bone(random), bone(random)}});
            four.push_back(BoneWeights4{{weight(random), weight(random), weight(random), weight(random)},
                                        {bone(random), bone(random), bone(random), bone(random)}});
        }
    }

    const void* Influences(int bones) const
    {
        return bones == 1 ? static_cast<const void*>(one.data())
                          : bones == 2 ? static_cast<const void*>(two.data()) : static_cast<const void*>(four.data());
    }

    // The blended matrix of vertex v in double precision.
    void Blend(int bones, std::uint32_t v, double out[16]) const
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0;
        for (int b = 0; b < bones; ++b)
        {
            const int index = bones == 1 ? one[v] : bones == 2 ? two[v].boneIndex[b] : four[v].boneIndex[b];
            const double w = bones == 1 ? 1.0 : bones == 2 ? two[v].weight[b] : four[v].weight[b];
            for (int i = 0; i < 16; ++i)
                out[i] += w * matrices[index].m_Data[i];
        }
    }
};

// The fourth float is checked where no later block of the vertex overwrites it.
void ExpectTransformed(const double m[16], const float* source, const float* result, bool translate, bool fourth,
                       const std::string& where)
{
    for (int r = 0; r < 3; ++r)
    {
        double expected = translate ? m[12 + r] : 0.0;
        for (int c = 0; c < 3; ++c)
            expected += m[4 * c + r] * source[c];
        EXPECT_NEAR(result[r], expected, 1e-4 * (1.0 + std::abs(expected))) << where << " row " << r;
    }
    if (fourth)
    {
        EXPECT_EQ(result[3], source[3]) << where << ": the fourth float is the source's";
    }
}
} // namespace

TEST(SkinningKernels, NineKernelsEqualADoubleBlendAndTouchOnlyTheirBlocks)
{
    constexpr std::uint32_t kCount = 33;
    const SkinFixtureData data(kCount);
    for (const KernelCase& c : kKernelCases)
    {
        // One spare vertex of sentinel bytes after the destination.
        std::vector<std::uint8_t> destination((kCount + 1) * kStride, 0xCD);
        c.kernel(SkinKernelArguments{reinterpret_cast<const std::uint8_t*>(data.vertices.data()), kCount, kNormalOffset,
                                     kTangentOffset, kStride, destination.data(), kStride, data.matrices,
                                     data.Influences(c.bones)});
        for (std::uint32_t v = 0; v < kCount; ++v)
        {
            double m[16];
            data.Blend(c.bones, v, m);
            const float* source = &data.vertices[v * kStride / 4];
            const float* out = reinterpret_cast<const float*>(&destination[v * kStride]);
            const std::string where = std::string(c.name) + " vertex " + std::to_string(v);
            ExpectTransformed(m, source, out, true, c.channels == 0, where);
            if (c.channels >= 1)
                ExpectTransformed(m, source + 3, out + 3, false, c.channels == 1, where + " normal");
            if (c.channels >= 2)
                ExpectTransformed(m, source + 6, out + 6, false, true, where + " tangent");
            // Bytes after the blocks a kernel writes keep the sentinel.
            const std::uint32_t written = c.channels == 0 ? 16 : c.channels == 1 ? 28 : 40;
            for (std::uint32_t b = written; b < kStride; ++b)
                ASSERT_EQ(destination[v * kStride + b], 0xCD) << where << " byte " << b;
        }
        for (std::uint32_t b = kCount * kStride; b < destination.size(); ++b)
            ASSERT_EQ(destination[b], 0xCD) << c.name << " wrote past the last vertex";
    }
}

TEST(SkinningKernels, TheLastVertexNeverReachesPastEitherArray)
{
    // Exactly sized heap blocks: the address sanitizer catches any access past them.
    const SkinFixtureData data(1);
    for (const KernelCase& c : kKernelCases)
    {
        const std::uint32_t sourceStride = c.channels == 0 ? 12 : c.channels == 1 ? 24 : 40;
        const std::uint32_t destinationStride = sourceStride + 4;
        std::unique_ptr<std::uint8_t[]> source(new std::uint8_t[sourceStride]);
        std::memcpy(source.get(), data.vertices.data(), sourceStride);
        std::unique_ptr<std::uint8_t[]> destination(new std::uint8_t[destinationStride]);
        std::memset(destination.get(), 0xAB, destinationStride);
        c.kernel(SkinKernelArguments{source.get(), 1, kNormalOffset, kTangentOffset, sourceStride, destination.get(),
                                     destinationStride, data.matrices, data.Influences(c.bones)});
        double m[16];
        data.Blend(c.bones, 0, m);
        const float* out = reinterpret_cast<const float*>(destination.get());
        for (int r = 0; r < 3; ++r)
        {
            double expected = m[12 + r];
            for (int k = 0; k < 3; ++k)
                expected += m[4 * k + r] * data.vertices[k];
            EXPECT_NEAR(out[r], expected, 1e-4 * (1.0 + std::abs(expected))) << c.name;
        }
    }
}

namespace
{
struct JobVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

SkinMeshJobInfo* MakeInfo(std::vector<JobVertex>& source, std::vector<JobVertex>& destination, int bones,
                          const void* influences, std::int32_t boneCount)
{
    SkinMeshJobInfo* info = SkinMeshJobInfo::Create(boneCount, 0, true);
    info->bonesPerVertex = bones;
    info->influences = influences;
    info->source = reinterpret_cast<const std::uint8_t*>(source.data());
    info->destination = reinterpret_cast<std::uint8_t*>(destination.data());
    info->sourceStride = info->destinationStride = sizeof(JobVertex);
    info->normalOffset = kNormalOffset;
    info->tangentOffset = kTangentOffset;
    info->vertexCount = static_cast<std::int32_t>(source.size());
    return info;
}
} // namespace

TEST(SkinMeshJobInfo, TheBlockChoosesItsKernelAndRefusesWhatItCannotSkin)
{
    std::vector<JobVertex> source(3, JobVertex{{1, 2, 3}, {0, 1, 0}, {1, 0, 0, -1}});
    const std::int32_t bone[3] = {1, 1, 1};
    Matrix4x4f moveAndTurn;
    moveAndTurn.SetTR(Vector3f(10, 0, 0), Quaternionf(0, 0, 0.7071068f, 0.7071068f));
    Matrix4x4f identity;
    identity.SetIdentity();

    // hasTangents without hasNormals skins positions only.
    std::vector<JobVertex> out(3, JobVertex{{0, 0, 0}, {7, 7, 7}, {7, 7, 7, 7}});
    SkinMeshJobInfo* info = MakeInfo(source, out, 1, bone, 2);
    info->boneMatrices[0] = identity;
    info->boneMatrices[1] = moveAndTurn;
    info->hasTangents = 1;
    SkinMeshJob(info); // released by the job
    EXPECT_NEAR(out[2].position[0], 8.0f, 1e-5f);
    EXPECT_NEAR(out[2].position[1], 1.0f, 1e-5f);
    EXPECT_EQ(out[2].normal[1], 7.0f);

    // No bones, one matrix: positions turned but not moved; the rest copied.
    std::vector<JobVertex> copied(3);
    info = MakeInfo(source, copied, 4, nullptr, 0);
    info->boneMatrices[0] = moveAndTurn;
    info->Execute();
    EXPECT_NEAR(copied[0].position[0], -2.0f, 1e-5f);
    EXPECT_NEAR(copied[0].position[1], 1.0f, 1e-5f);
    EXPECT_EQ(copied[0].tangent[3], -1.0f);
    SkinMeshJobInfo::Release(info);

    // Three bones a vertex: no kernel, nothing written.
    std::vector<JobVertex> untouched(3, JobVertex{{5, 5, 5}, {5, 5, 5}, {5, 5, 5, 5}});
    info = MakeInfo(source, untouched, 3, bone, 2);
    info->Execute();
    EXPECT_EQ(untouched[0].position[0], 5.0f);
    SkinMeshJobInfo::Release(info);

    LogCapture log;
    // A bone index past the bones, and a stride past 48 bytes: refused.
    const std::int32_t pastTheEnd[3] = {0, 2, 0};
    info = MakeInfo(source, untouched, 1, pastTheEnd, 2);
    info->Execute();
    info->sourceStride = 52;
    info->influences = bone;
    info->Execute();
    SkinMeshJobInfo::Release(info);
    EXPECT_EQ(untouched[1].position[0], 5.0f);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Skinning refused: a bone index is not below the bone count");
    EXPECT_EQ(log.Entries()[1].message, "Skinning refused: vertex strides and offsets must fit a 48-byte vertex");
}

TEST_F(MeshTest, SkinningJobsReadTheirBlockWhileTheMainThreadEditsTheMesh)
{
    ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 4));
    constexpr std::uint32_t kVertices = 200;
    std::vector<Vector3f> positions;
    for (std::uint32_t v = 0; v < kVertices; ++v)
        positions.emplace_back(float(v), 1.0f, -float(v));
    Mesh* mesh = MakeMesh(positions);
    std::vector<BoneWeights4> skin(kVertices, BoneWeights4{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}});
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    mesh->SetBindposes(poses, 2);
    ASSERT_TRUE(mesh->SetBoneWeights(skin.data(), kVertices));
    // A blend shape moves every vertex up by 2 at full weight.
    const std::vector<Vector3f> up(kVertices, Vector3f(0, 2, 0));
    ASSERT_EQ(AddBlendShape(*mesh, core::string("up", kMemTempAlloc), BlendShapeDeltas{up.data(), kVertices},
                            BlendShapeDeltas{nullptr, 0}, BlendShapeDeltas{nullptr, 0}, 1),
              nullptr);

    constexpr int kJobs = 16;
    std::vector<std::vector<Vector3f>> outputs(kJobs, std::vector<Vector3f>(kVertices + 1));
    JobFence fences[kJobs];
    for (int j = 0; j < kJobs; ++j)
    {
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        SkinMeshJobInfo* info = SkinMeshJobInfo::Create(2, 1, false);
        info->meshData = data;
        info->bonesPerVertex = 4;
        info->influences = mesh->GetBoneWeights(4);
        info->source = data->m_VertexData.GetChannelDataPtr(kShaderChannelVertex);
        info->sourceStride = static_cast<std::int32_t>(data->m_VertexData.GetChannelStride(kShaderChannelVertex));
        info->destination = reinterpret_cast<std::uint8_t*>(outputs[j].data());
        info->destinationStride = sizeof(Vector3f);
        info->vertexCount = kVertices;
        info->boneMatrices[0].SetTranslate(Vector3f(10, 0, 0));
        info->boneMatrices[1].SetTranslate(Vector3f(0, 0, 20));
        info->blendWeights[0] = 0.5f;
        info->blendShapes = &mesh->GetBlendShapeData();
        JobFence::ScheduleJob(fences[j], &SkinMeshJob, info);
        // Meanwhile the mesh moves: it unshares, the jobs keep their block.
        std::vector<Vector3f> moved(kVertices, Vector3f(float(j), 0, 0));
        ASSERT_TRUE(mesh->SetVertices(moved.data(), kVertices));
    }
    for (JobFence& fence : fences)
        SyncJobFence(fence);
    // Job j read the positions the mesh had when it was scheduled: the first ones, or those of
    // edit j - 1.
    for (int j = 0; j < kJobs; ++j)
    {
        for (std::uint32_t v = 0; v < kVertices; ++v)
        {
            const Vector3f read = j == 0 ? positions[v] : Vector3f(float(j - 1), 0, 0);
            EXPECT_FLOAT_EQ(outputs[j][v].x, read.x + 5.0f) << "job " << j;
            EXPECT_FLOAT_EQ(outputs[j][v].y, read.y + 1.0f) << "job " << j << ": plus half the shape";
            EXPECT_FLOAT_EQ(outputs[j][v].z, read.z + 10.0f) << "job " << j;
        }
    }
    DestroyJobQueue();
}
