// A texture's mip chain: CreateMipMap of a 1024 x 1024 RGBA32 image on the CPU (engine), beside
// glGenerateMipmap of the same image on llvmpipe, its level 0 uploaded once before the loop and
// every iteration ended by glFinish (anchor `glGenerateMipmap`; llvmpipe's own threads build the
// levels). Before timing, level 1 of both must agree within three steps per channel (both average
// 2 x 2 texels; llvmpipe rounds after each of its two linear steps). Registered when the process
// starts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/MipMapGeneration.h"
#include "Tools/Benchmarks/Graphics/LlvmpipeGLContext.h"

namespace
{
constexpr int kSide = 1024;

std::size_t ChainBytes()
{
    std::size_t bytes = 0;
    for (int side = kSide; side >= 1; side /= 2)
        bytes += static_cast<std::size_t>(side) * side * 4;
    return bytes;
}

struct MipSetup
{
    std::vector<std::uint8_t> chain = std::vector<std::uint8_t>(ChainBytes());
    GLuint texture = 0;
    PFNGLBINDTEXTUREPROC bindTexture = nullptr;
    PFNGLGENERATEMIPMAPPROC generateMipmap = nullptr;
    PFNGLFINISHPROC finish = nullptr;
};

MipSetup& Mips()
{
    static MipSetup* setup = []
    {
        auto* made = new MipSetup;
        std::mt19937 random(20261218);
        for (std::size_t i = 0; i < static_cast<std::size_t>(kSide) * kSide * 4; ++i)
            made->chain[i] = static_cast<std::uint8_t>(random());
        GfxDeviceGLES& device = LlvmpipeGLDevice();
        made->bindTexture = GetGLEntryPoint<PFNGLBINDTEXTUREPROC>("glBindTexture");
        made->generateMipmap = GetGLEntryPoint<PFNGLGENERATEMIPMAPPROC>("glGenerateMipmap");
        made->finish = GetGLEntryPoint<PFNGLFINISHPROC>("glFinish");
        GetGLEntryPoint<PFNGLGENTEXTURESPROC>("glGenTextures")(1, &made->texture);
        made->bindTexture(GL_TEXTURE_2D, made->texture);
        GetGLEntryPoint<PFNGLPIXELSTOREIPROC>("glPixelStorei")(GL_UNPACK_ALIGNMENT, 4);
        GetGLEntryPoint<PFNGLPIXELSTOREIPROC>("glPixelStorei")(GL_PACK_ALIGNMENT, 4);
        GetGLEntryPoint<PFNGLTEXIMAGE2DPROC>("glTexImage2D")(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA,
                                                           GL_UNSIGNED_BYTE, made->chain.data());
        made->generateMipmap(GL_TEXTURE_2D);
        std::vector<std::uint8_t> level1(static_cast<std::size_t>(kSide / 2) * (kSide / 2) * 4);
        GetGLEntryPoint<PFNGLGETTEXIMAGEPROC>("glGetTexImage")(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                                             level1.data());
        made->bindTexture(GL_TEXTURE_2D, 0);
        device.InvalidateState();
        CreateMipMap(made->chain.data(), kSide, kSide, 1, kTexFormatRGBA32);
        const std::uint8_t* engine1 = made->chain.data() + static_cast<std::size_t>(kSide) * kSide * 4;
        for (std::size_t i = 0; i < level1.size(); ++i)
            if (engine1[i] - level1[i] > 3 || level1[i] - engine1[i] > 3)
            {
                std::fprintf(stderr, "GraphicsBenchmarks: CreateMipMap's level 1 differs from llvmpipe's at byte %zu "
                                     "(%d against %d)\n",
                             i, engine1[i], level1[i]);
                std::abort();
            }
        return made;
    }();
    return *setup;
}

void MipChain1024_engine(benchmark::State& state)
{
    MipSetup& setup = Mips();
    for (auto _ : state)
    {
        CreateMipMap(setup.chain.data(), kSide, kSide, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

void MipChain1024_glGenerateMipmap(benchmark::State& state)
{
    MipSetup& setup = Mips();
    setup.bindTexture(GL_TEXTURE_2D, setup.texture);
    for (auto _ : state)
    {
        setup.generateMipmap(GL_TEXTURE_2D);
        setup.finish();
    }
    setup.bindTexture(GL_TEXTURE_2D, 0);
    LlvmpipeGLDevice().InvalidateState();
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("MipChain1024/engine", MipChain1024_engine);
    benchmark::RegisterBenchmark("MipChain1024/glGenerateMipmap", MipChain1024_glGenerateMipmap);
    return true;
}();
} // namespace
