#include "Runtime/Shaders/ShaderVariantGeneration.h"

#include <atomic>

namespace
{
std::atomic<std::uint64_t> s_Generation{0};
} // namespace

std::uint64_t GetShaderVariantGeneration()
{
    return s_Generation.load(std::memory_order_acquire);
}

void BumpShaderVariantGeneration()
{
    s_Generation.fetch_add(1, std::memory_order_acq_rel);
}
