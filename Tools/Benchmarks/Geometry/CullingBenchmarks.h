#pragma once
// Plane-set culling of many boxes: the data set shared by the benchmark's set-up and its cases.

#include <vector>

#include "Runtime/Geometry/PlaneCulling.h"

struct CullingBenchmarkData
{
    Plane planes[6];
    PlaneGroup4 groups[2];
    int paddedPlaneCount = 0;
    std::vector<AABB> boxes;
    std::vector<unsigned char> visible;
};

// Random boxes around a perspective frustum; false when the grouped test and the plane-by-plane
// test disagree on any box.
bool BuildCullingBenchmarkData(CullingBenchmarkData& data);
void RegisterCullingBenchmarks(CullingBenchmarkData& data);
