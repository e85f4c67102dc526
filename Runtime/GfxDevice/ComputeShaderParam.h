#pragma once
// One loose uniform of a compute kernel as the device sets it (GfxDevice::SetComputeUniform): its
// base type, where the program keeps it and its shape. Matrices have 2 to 4 columns of 2 to 4 rows.

#include <cstdint>

enum ComputeShaderParamType : std::int32_t
{
    kComputeParamFloat = 0,
    kComputeParamInt = 1,
    kComputeParamUInt = 2,
};

struct ComputeShaderParam
{
    std::int32_t type = kComputeParamFloat; // ComputeShaderParamType; other values count as unsigned
    std::int32_t location = -1;
    std::int32_t arraySize = 1;
    std::int32_t rows = 1;
    std::int32_t columns = 1;
};
