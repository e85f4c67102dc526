#pragma once
// One loose uniform of a compute kernel as the device sets it (GfxDevice::SetComputeUniform): the
// property-name id it is set by (first, so that a compute shader can match records without knowing
// the rest), its base type, where the program keeps it and its shape. Matrices have 2 to 4 columns
// of 2 to 4 rows. ResolveComputeProgramResources appends one record per uniform a program has.

#include <cstdint>

enum ComputeUniformType : std::int32_t
{
    kComputeParamFloat = 0,
    kComputeParamInt = 1,
    kComputeParamUInt = 2,
};

struct ComputeUniform
{
    std::int32_t name = -1;
    std::int32_t type = kComputeParamFloat; // ComputeUniformType; other values count as unsigned
    std::int32_t location = -1;
    std::int32_t arraySize = 1;
    std::int32_t rows = 1;
    std::int32_t columns = 1;
};
