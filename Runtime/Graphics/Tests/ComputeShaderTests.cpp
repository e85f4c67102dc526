// Compute shaders over a recording null device that claims compute shaders: the variant chosen per
// device and level, the runtime state loading builds, parameter writes into the staging block,
// uploads of dirty constant buffers only, resource tables, dispatch checks and their messages, and
// the stored form.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Tests/ComputeShaderTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
class RecordingComputeShaderDevice : public NullGfxDevice
{
public:
    struct Upload
    {
        int buffer;
        int bindPoint;
        std::vector<std::uint8_t> bytes;
    };
    struct Dispatched
    {
        void* program;
        std::uint32_t x, y, z;
        ComputeBufferID arguments;
        std::uint32_t offset;
    };

    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t size) override
    {
        // A program for code that starts with 'K'; anything else fails to compile.
        if (code == nullptr || size == 0 || code[0] != 'K')
            return ComputeProgramHandle{};
        ++programsMade;
        return ComputeProgramHandle{reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + programsMade))};
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        if (program.IsValid())
            ++programsDestroyed;
        program = ComputeProgramHandle{};
    }
    void ResolveComputeProgramResources(ComputeProgramHandle& program, ComputeShaderKernel&,
                                        ComputeShaderConstantBuffers&, ComputeShaderParameters& uniforms,
                                        int flags) override
    {
        resolveFlags.push_back(flags);
        if (program.IsValid() && uniformName != -1)
        {
            ComputeUniform uniform;
            uniform.name = uniformName;
            uniforms.push_back(uniform);
        }
    }
    void CreateComputeConstantBuffers(int count, const std::uint32_t* sizes, ComputeConstantBufferHandle* out) override
    {
        for (int i = 0; i < count; ++i)
        {
            createdSizes.push_back(sizes[i]);
            out[i].object = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1));
        }
    }
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override
    {
        for (int i = 0; i < count; ++i)
            if (buffers[i].object != nullptr)
                ++buffersDestroyed;
    }
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& uniform, int, std::size_t size,
                           const void*) override
    {
        uniformSets.push_back({program.object, static_cast<std::uint32_t>(uniform.name),
                               static_cast<std::uint32_t>(size), 0, 0, 0});
    }
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle*, std::uint32_t dirtyMask,
                                      std::uint64_t dataSize, const std::uint8_t* data, const std::uint32_t* sizes,
                                      const std::uint32_t* offsets, const int* bindPoints) override
    {
        for (int i = 0; i < count; ++i)
            if (bindPoints[i] >= 0 && (dirtyMask & (1u << i)) != 0)
            {
                EXPECT_LE(offsets[i] + sizes[i], dataSize);
                uploads.push_back({i, bindPoints[i], std::vector<std::uint8_t>(data + offsets[i], data + offsets[i] + sizes[i])});
            }
    }
    void UpdateComputeResources(int textureCount, const TextureBinding* textures, const SamplerBinding*,
                                int bufferCount, const ComputeBufferID* buffers, const int* bindPoints) override
    {
        boundTextures.assign(textures, textures + textureCount);
        boundBuffers.clear();
        for (int i = 0; i < bufferCount; ++i)
            boundBuffers.push_back({buffers[i], bindPoints[i]});
    }
    void SetComputeProgram(ComputeProgramHandle program) override { currentProgram = program.object; }
    void DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y, std::uint32_t z) override
    {
        dispatches.push_back({program.object, x, y, z, 0, 0});
    }
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        std::uint32_t offset) override
    {
        dispatches.push_back({program.object, 0, 0, 0, arguments, offset});
    }

    int programsMade = 0;
    int programsDestroyed = 0;
    int buffersDestroyed = 0;
    int uniformName = -1;
    std::vector<int> resolveFlags;
    std::vector<std::uint32_t> createdSizes;
    std::vector<Upload> uploads;
    std::vector<Dispatched> uniformSets; // {program, name, size}
    std::vector<TextureBinding> boundTextures;
    std::vector<std::pair<ComputeBufferID, int>> boundBuffers;
    std::vector<Dispatched> dispatches;
    void* currentProgram = nullptr;
};

constexpr char kCode[] = "K-code";

class ComputeShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = *GetGraphicsCaps();
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.shaderFeatureBits |= kShaderFeatureCompute;
        caps.computeGroupCountLimit[0] = caps.computeGroupCountLimit[1] = caps.computeGroupCountLimit[2] = 65535;
        m_Device.SetRenderer(kGfxRendererVulkan);
        SetGfxDevice(&m_Device);
        m_Objects.SetUp();
    }
    void TearDown() override
    {
        m_Objects.TearDown();
        SetGfxDevice(nullptr);
        *GetGraphicsCaps() = m_SavedCaps;
    }

    // A Vulkan variant with one kernel "Main" reading buffer "Globals" (bind point 3) and
    // "Unread" not read by it; "Second" reads only "Unread".
    ComputeShader& MakeLoaded()
    {
        ComputeShader& shader = m_Objects.Make();
        ComputeShaderVariant variant = Variant(kGfxRendererVulkan, 0);
        variant.constantBuffers.push_back(ConstantBuffer(
            "Globals", 96,
            {Param("g_Scale", 0, 0, 1, 4), Param("g_Array", 16, 4, 1, 4), Param("g_Matrix", 80, 0, 1, 1)}));
        variant.constantBuffers.push_back(ConstantBuffer("Unread", 16, {Param("g_Scale", 0, 0, 1, 4), Param("u_Only", 4, 0, 1, 1)}));
        ComputeShaderKernel main = Kernel("Main", kCode, sizeof(kCode), 64);
        main.cbs.push_back(Resource("Globals", 3));
        main.cbs.push_back(Resource("Missing", 7));
        main.textures.push_back(Resource("t_Input", 5));
        main.textures.push_back(Resource("t_Input", 6));
        main.inBuffers.push_back(Resource("b_In", 1));
        main.outBuffers.push_back(Resource("b_Out", 2));
        variant.kernels.push_back(main);
        ComputeShaderKernel second = Kernel("Second", kCode, sizeof(kCode), 8);
        second.cbs.push_back(Resource("Unread", 0));
        variant.kernels.push_back(second);
        variant.kernels.push_back(Kernel("Broken", "x", 1, 1));
        shader.GetVariants().push_back(variant);
        shader.AwakeFromLoad(0);
        return shader;
    }

    RecordingComputeShaderDevice m_Device;
    ComputeShaderObjects m_Objects;
    GraphicsCaps m_SavedCaps;
};

TEST_F(ComputeShaderTest, TheVariantFollowsTheRendererAndTheOpenGLLevelFamily)
{
    const struct
    {
        GfxDeviceRenderer renderer;
        int level;
        std::vector<std::pair<int, int>> variants; // (renderer, level)
        int chosen;                                 // index, or -1 for an appended empty variant
    } cases[] = {
        {kGfxRendererOpenGLCore, 10, {{17, 9}, {17, 12}}, 0},
        {kGfxRendererOpenGLCore, 10, {{17, 11}, {17, 12}}, -1},
        {kGfxRendererOpenGLCore, 10, {{17, 7}, {17, 9}, {17, 9}}, 1}, // the earlier of equal levels
        {kGfxRendererOpenGLCore, 10, {{17, 9}, {17, 10}}, 1},         // the exact level at once
        {kGfxRendererOpenGLCore, 12, {{17, 3}}, -1},                  // an ES level on desktop
        {kGfxRendererOpenGLES3x, 3, {{11, 2}, {11, 4}}, 0},
        {kGfxRendererOpenGLES3x, 3, {{17, 2}}, -1},                   // another renderer
        {kGfxRendererVulkan, 0, {{17, 9}, {21, 5}, {21, 0}}, 1},       // Vulkan ignores the level
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.renderer << " at " << c.level << ", chosen " << c.chosen);
        m_Device.SetRenderer(c.renderer);
        GetGraphicsCaps()->gles.glContextLevel = c.level;
        ComputeShader& shader = m_Objects.Make();
        for (const auto& [renderer, level] : c.variants)
            shader.GetVariants().push_back(Variant(renderer, level));
        ComputeShaderVariant& chosen = shader.FindVariantForDevice();
        if (c.chosen >= 0)
        {
            EXPECT_EQ(&chosen, &shader.GetVariants()[c.chosen]);
            EXPECT_EQ(shader.GetVariants().size(), c.variants.size());
        }
        else
        {
            ASSERT_EQ(shader.GetVariants().size(), c.variants.size() + 1);
            EXPECT_EQ(&chosen, &shader.GetVariants().back());
            EXPECT_EQ(chosen.targetRenderer, static_cast<int>(c.renderer));
            EXPECT_EQ(chosen.targetLevel, IsOpenGLRenderer(c.renderer) ? c.level : 0);
            EXPECT_TRUE(chosen.kernels.empty());
            EXPECT_EQ(&shader.FindVariantForDevice(), &shader.GetVariants().back()) << "found again, not added";
        }
    }
    // An explicit OpenGL renderer needs the exact level; the active device's stand-in uses the fallback.
    m_Device.SetRenderer(kGfxRendererOpenGLCore);
    GetGraphicsCaps()->gles.glContextLevel = 10;
    ComputeShader& shader = m_Objects.Make();
    shader.GetVariants().push_back(Variant(17, 9));
    EXPECT_EQ(&shader.FindVariant(kGfxRendererCount, 0), &shader.GetVariants()[0]);
    EXPECT_EQ(&shader.FindVariant(17, 9), &shader.GetVariants()[0]);
    ComputeShaderVariant& exact = shader.FindVariant(17, 10);
    EXPECT_EQ(exact.targetLevel, 10);
    EXPECT_EQ(shader.GetVariants().size(), 2u);
}

TEST_F(ComputeShaderTest, LoadingMakesProgramsZeroedBlocksAndBindingTables)
{
    ComputeShader& shader = MakeLoaded();
    EXPECT_EQ(shader.GetKernelCount(), 3);
    EXPECT_EQ(m_Device.programsMade, 2) << "the third kernel's code does not compile";
    EXPECT_EQ(m_Device.resolveFlags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(m_Device.createdSizes, (std::vector<std::uint32_t>{96, 16}));
    ASSERT_EQ(shader.GetConstantDataSize(), 112u);
    EXPECT_EQ(std::vector<std::uint8_t>(shader.GetConstantData(), shader.GetConstantData() + 112),
              std::vector<std::uint8_t>(112, 0));
    EXPECT_EQ(shader.GetDirtyMask(), 0u);
    const ComputeKernelState* main = shader.GetKernelState(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->cbBindPoints[0], 3);
    EXPECT_EQ(main->cbBindPoints[1], -1) << "not read by the kernel";
    EXPECT_EQ(main->cbBindPoints[2], -1) << "'Missing' names no buffer of the variant";
    EXPECT_EQ(main->textureBindPoints[1], 6);
    EXPECT_EQ(main->textureDimensions[0], kTexDim2D);
    EXPECT_EQ(main->outBindPoints[0], 2);
    EXPECT_EQ(shader.GetKernelState(3), nullptr);

    // Loading again gives the old programs and buffers back and starts from zero.
    const float scale[4] = {1, 2, 3, 4};
    shader.SetValueParam(Name("g_Scale"), 16, scale);
    shader.AwakeFromLoad(0);
    EXPECT_EQ(m_Device.programsDestroyed, 2);
    EXPECT_EQ(m_Device.buffersDestroyed, 2);
    EXPECT_EQ(shader.GetDirtyMask(), 0u);
    EXPECT_EQ(shader.GetConstantData()[0], 0u);
    m_Objects.Delete(shader);
    EXPECT_EQ(m_Device.programsDestroyed, 4) << "deleting hands the programs back";
}

TEST_F(ComputeShaderTest, ValuesGoIntoTheFirstParameterOfTheNameUpToItsSize)
{
    ComputeShader& shader = MakeLoaded();
    const float floats[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const auto floatAt = [&](std::size_t byte) {
        float value;
        std::memcpy(&value, shader.GetConstantData() + byte, 4);
        return value;
    };
    // Three floats on a float4: the fourth stays.
    EXPECT_TRUE(shader.SetValueParam(Name("g_Scale"), 12, floats));
    EXPECT_EQ(floatAt(0), 1.0f);
    EXPECT_EQ(floatAt(8), 3.0f);
    EXPECT_EQ(floatAt(12), 0.0f);
    EXPECT_EQ(shader.GetDirtyMask(), 1u) << "only the first buffer with the name";
    EXPECT_EQ(floatAt(96), 0.0f) << "the second buffer's g_Scale is not written";
    // 80 bytes on an array of four registers write 64; the scalar after it is untouched.
    EXPECT_TRUE(shader.SetValueParam(Name("g_Array"), 80, floats));
    EXPECT_EQ(floatAt(16 + 60), 16.0f);
    EXPECT_EQ(floatAt(80), 0.0f);
    // A value set on the second buffer marks it.
    EXPECT_TRUE(shader.SetValueParam(Name("u_Only"), 4, floats));
    EXPECT_EQ(floatAt(100), 1.0f);
    EXPECT_EQ(shader.GetDirtyMask(), 3u);
    // Unknown names change nothing and say nothing.
    LogCapture log;
    EXPECT_TRUE(shader.SetValueParam(Name("nothing"), 4, floats));
    EXPECT_EQ(log.Output(), "");
}

TEST_F(ComputeShaderTest, APlainUniformIsSetOnEveryKernelThatHasIt)
{
    m_Device.uniformName = Name("u_Loose");
    ComputeShader& shader = MakeLoaded();
    const int value = 5;
    EXPECT_TRUE(shader.SetValueParam(Name("u_Loose"), 4, &value));
    ASSERT_EQ(m_Device.uniformSets.size(), 2u) << "the two kernels with a program";
    EXPECT_EQ(m_Device.uniformSets[0].x, static_cast<std::uint32_t>(Name("u_Loose")));
    EXPECT_EQ(m_Device.uniformSets[0].y, 4u);
    EXPECT_NE(m_Device.uniformSets[0].program, m_Device.uniformSets[1].program);
}

TEST_F(ComputeShaderTest, ADispatchUploadsOnlyTheDirtyBuffersItsKernelReads)
{
    ComputeShader& shader = MakeLoaded();
    const float scale[4] = {2, 0, 0, 0};
    shader.SetValueParam(Name("g_Scale"), 16, scale);
    shader.SetValueParam(Name("u_Only"), 4, scale);
    ASSERT_TRUE(shader.Dispatch(0, 4, 1, 1));
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].buffer, 0);
    EXPECT_EQ(m_Device.uploads[0].bindPoint, 3);
    EXPECT_EQ(m_Device.uploads[0].bytes.size(), 96u);
    EXPECT_EQ(shader.GetDirtyMask(), 2u) << "the unread buffer stays dirty";
    ASSERT_EQ(m_Device.dispatches.size(), 1u);
    EXPECT_EQ(m_Device.dispatches[0].x, 4u);
    EXPECT_EQ(m_Device.currentProgram, m_Device.dispatches[0].program);

    ASSERT_TRUE(shader.Dispatch(0, 1, 1, 1));
    EXPECT_EQ(m_Device.uploads.size(), 1u) << "nothing new to upload";
    ASSERT_TRUE(shader.Dispatch(1, 1, 1, 1));
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    EXPECT_EQ(m_Device.uploads[1].buffer, 1);
    EXPECT_EQ(shader.GetDirtyMask(), 0u);
}

TEST_F(ComputeShaderTest, TexturesAndBuffersShareTheOutputSlotsAndReachTheDevice)
{
    ComputeShader& shader = MakeLoaded();
    EXPECT_TRUE(shader.SetBufferParam(0, Name("b_In"), 11));
    EXPECT_TRUE(shader.SetBufferParam(0, Name("b_Out"), 12));
    EXPECT_TRUE(shader.SetTextureParam(0, Name("t_Input"), 77, kTexDim3D));
    EXPECT_TRUE(shader.SetBufferParam(0, Name("unknown"), 13));
    ASSERT_TRUE(shader.Dispatch(0, 1, 1, 1));
    ASSERT_EQ(m_Device.boundTextures.size(), 2u);
    EXPECT_EQ(m_Device.boundTextures[0].textureID, 77u) << "every entry of the name";
    EXPECT_EQ(m_Device.boundTextures[1].textureID, 77u);
    EXPECT_EQ(m_Device.boundTextures[1].textureUnit, 6);
    EXPECT_EQ(shader.GetKernelState(0)->textureDimensions[0], kTexDim3D);
    EXPECT_EQ(m_Device.boundBuffers, (std::vector<std::pair<ComputeBufferID, int>>{{11, 1}, {12, 2}}));

    // A texture in the output slot takes it from the buffer, and a buffer takes it back.
    EXPECT_TRUE(shader.SetTextureParam(0, Name("b_Out"), 78, kTexDim2D));
    EXPECT_NE(shader.GetKernelState(0)->outBindPoints[0] & kComputeOutputIsTexture, 0);
    ASSERT_TRUE(shader.Dispatch(0, 1, 1, 1));
    EXPECT_EQ(m_Device.boundBuffers, (std::vector<std::pair<ComputeBufferID, int>>{{11, 1}}));
    EXPECT_TRUE(shader.SetBufferParam(0, Name("b_Out"), 14));
    EXPECT_EQ(shader.GetKernelState(0)->outBindPoints[0], 2);
}

TEST_F(ComputeShaderTest, BadKernelsGroupCountsAndArgumentsAreRefusedWithTheirMessages)
{
    ComputeShader& shader = MakeLoaded();
    const struct
    {
        const char* what;
        bool (*call)(ComputeShader&);
        const char* message;
    } cases[] = {
        {"kernel past the end", [](ComputeShader& s) { return s.Dispatch(3, 1, 1, 1); }, "Kernel index (3) out of range"},
        {"kernel without a program", [](ComputeShader& s) { return s.Dispatch(2, 1, 1, 1); },
         "Kernel at index (2) is invalid"},
        {"buffer on a missing kernel", [](ComputeShader& s) { return s.SetBufferParam(9, Name("b_In"), 1); },
         "Kernel index (9) out of range"},
        {"no groups", [](ComputeShader& s) { return s.Dispatch(0, 0, 1, 1); }, "Thread group count (0, 1, 1)"},
        {"a negative script count", [](ComputeShader& s) { return s.Dispatch(0, 1, static_cast<std::uint32_t>(-1), 1); },
         "Thread group count (1, 4294967295, 1) must lie between 1 and the device's limit (65535, 65535, 65535)"},
        {"past the limit", [](ComputeShader& s) { return s.Dispatch(0, 1, 1, 65536); }, "Thread group count (1, 1, 65536)"},
        {"misaligned arguments", [](ComputeShader& s) { return s.DispatchIndirect(0, 5, 6); }, "multiple of 4 (offset 6)"},
        {"no arguments buffer", [](ComputeShader& s) { return s.DispatchIndirect(0, 0, 0); }, "needs an arguments buffer"},
        {"indirect on a missing kernel", [](ComputeShader& s) { return s.DispatchIndirect(7, 5, 0); },
         "Kernel index (7) out of range"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(c.call(shader));
        EXPECT_NE(log.Output().find(c.message), std::string::npos) << log.Output();
    }
    EXPECT_TRUE(m_Device.dispatches.empty());
    EXPECT_FALSE(shader.SetTextureParam(3, Name("t_Input"), 1, 2)) << "refused without a message";
    std::uint32_t x = 9, y = 9, z = 9;
    EXPECT_FALSE(shader.GetKernelThreadGroupSizes(3, x, y, z));
    ASSERT_TRUE(shader.GetKernelThreadGroupSizes(1, x, y, z));
    EXPECT_EQ(x, 8u);

    ASSERT_TRUE(shader.DispatchIndirect(0, 5, 8));
    ASSERT_EQ(m_Device.dispatches.size(), 1u);
    EXPECT_EQ(m_Device.dispatches[0].arguments, 5u);
    EXPECT_EQ(m_Device.dispatches[0].offset, 8u);

    EXPECT_EQ(shader.FindKernel(Name("Second")), 1);
    EXPECT_TRUE(shader.HasKernel(Name("Broken")));
    LogCapture log;
    EXPECT_FALSE(shader.HasKernel(Name("Absent")));
    EXPECT_EQ(log.Output(), "");
    EXPECT_EQ(shader.FindKernel(Name("Absent")), -1);
    EXPECT_NE(log.Output().find("Kernel 'Absent' not found"), std::string::npos) << log.Output();
}

TEST_F(ComputeShaderTest, WithoutComputeOnlyDispatchesFail)
{
    GetGraphicsCaps()->shaderFeatureBits &= ~kShaderFeatureCompute;
    ComputeShader& shader = MakeLoaded();
    const float value = 1;
    EXPECT_TRUE(shader.SetValueParam(Name("g_Scale"), 4, &value));
    EXPECT_TRUE(shader.SetBufferParam(0, Name("b_In"), 3));
    LogCapture log;
    EXPECT_FALSE(shader.Dispatch(0, 1, 1, 1));
    EXPECT_FALSE(shader.DispatchIndirect(0, 1, 0));
    EXPECT_NE(log.Output().find("Platform does not support compute shaders"), std::string::npos) << log.Output();
    EXPECT_TRUE(m_Device.dispatches.empty());
}

TEST_F(ComputeShaderTest, AVariantThatOverrunsItsTablesOrBuffersLoadsWithoutKernels)
{
    const struct
    {
        const char* what;
        void (*spoil)(ComputeShaderVariant&);
    } cases[] = {
        {"a parameter past its buffer", [](ComputeShaderVariant& v) { v.constantBuffers[0].params[0].offset = 90; }},
        {"a negative array size", [](ComputeShaderVariant& v) { v.constantBuffers[0].params[1].arraySize = -3; }},
        {"a negative offset", [](ComputeShaderVariant& v) { v.constantBuffers[0].params[0].offset = -16; }},
        {"17 textures", [](ComputeShaderVariant& v) { v.kernels[0].textures.resize(17); }},
        {"17 constant buffers", [](ComputeShaderVariant& v) { v.constantBuffers.resize(17); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComputeShader& shader = m_Objects.Make();
        ComputeShaderVariant variant = Variant(kGfxRendererVulkan, 0);
        variant.constantBuffers.push_back(ConstantBuffer("Globals", 96, {Param("g_A", 0, 0, 1, 4), Param("g_B", 16, 4, 1, 4)}));
        variant.kernels.push_back(Kernel("Main", kCode, sizeof(kCode), 1));
        c.spoil(variant);
        shader.GetVariants().push_back(variant);
        const int destroyedBefore = m_Device.programsDestroyed;
        LogCapture log;
        shader.AwakeFromLoad(0);
        EXPECT_NE(log.Output().find("it has no kernels on this device"), std::string::npos) << log.Output();
        EXPECT_EQ(shader.GetKernelCount(), 0);
        EXPECT_EQ(m_Device.programsDestroyed, destroyedBefore + 1);
        const float value[4] = {};
        EXPECT_TRUE(shader.SetValueParam(Name("g_A"), 16, value)) << "writes nothing";
        EXPECT_EQ(shader.GetDirtyMask(), 0u);
    }
}

TEST_F(ComputeShaderTest, TheStoredFormRoundTripsAndAlignsEveryList)
{
    ComputeShader& shader = MakeLoaded();
    shader.GetVariants().push_back(Variant(kGfxRendererOpenGLCore, 12));
    shader.GetVariants()[0].kernels[0].builtinSamplers.push_back(ComputeShaderBuiltinSampler{3, 4});
    shader.GetVariants()[0].kernels[0].outBuffers[0].counter = ComputeBufferCounter{5, 6};
    const TestBytes written = WriteObjectStream(shader);
    ComputeShader& read = m_Objects.Make();
    const TestReadResult result = ReadObjectStream(read, written);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.consumed, written.size());
    EXPECT_EQ(WriteObjectStream(read), written);
    ASSERT_EQ(read.GetVariants().size(), 2u);
    const ComputeShaderKernel& kernel = read.GetVariants()[0].kernels[0];
    EXPECT_EQ(kernel.name, Name("Main"));
    EXPECT_EQ(kernel.code.size(), sizeof(kCode));
    EXPECT_EQ(kernel.threadGroupSize[0], 64u);
    EXPECT_EQ(kernel.outBuffers[0].counter.offset, 6);
    EXPECT_EQ(kernel.builtinSamplers[0].bindPoint, 4);
    EXPECT_EQ(read.GetVariants()[0].constantBuffers[0].params[1].arraySize, 4);
    EXPECT_TRUE(read.GetVariants()[0].resourcesResolved);
    EXPECT_EQ(read.GetVariants()[1].targetLevel, 12);
    EXPECT_EQ(written.size() % 4, 0u);

    // Cut short: the read stops at the end of the range and says so.
    for (std::size_t cut : {written.size() / 2, written.size() - 5})
    {
        ComputeShader& truncated = m_Objects.Make();
        const TestBytes part(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_TRUE(ReadObjectStream(truncated, part).outOfBounds) << cut;
    }

    // A name id of -1 is written as "<noninit>".
    ComputeShader& unnamed = m_Objects.Make();
    ComputeShaderVariant variant = Variant(kGfxRendererVulkan, 0);
    variant.kernels.push_back(ComputeShaderKernel());
    unnamed.GetVariants().push_back(variant);
    const TestBytes bytes = WriteObjectStream(unnamed);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("<noninit>"), std::string::npos);

    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(shader, tree));
    const std::string described = DescribeTypeTree(tree);
    for (const char* node : {"variants:vector", "data:ComputeShaderVariant", "kernels:vector", "code:vector:16385",
                             "threadGroupSize:staticvector:0", "counter:ComputeBufferCounter", "bindpoint:int",
                             "resourcesResolved:bool:16384", "params:vector", "colCount:int"})
        EXPECT_NE(described.find(node), std::string::npos) << node << "\n" << described;
}
} // namespace
