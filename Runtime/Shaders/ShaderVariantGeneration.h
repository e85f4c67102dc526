#pragma once
// A process-wide count of the events that free shader sub-programs: variants removed from a
// program and programs destroyed. Whoever keeps sub-program pointers beyond one draw (the
// materials' recorded pass states) notes the count when it keeps them and drops them once it has
// moved on, so a kept pointer never reaches a freed sub-program. Any thread.

#include <cstdint>

std::uint64_t GetShaderVariantGeneration();
void BumpShaderVariantGeneration();
