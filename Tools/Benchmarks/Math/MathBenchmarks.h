#pragma once
// Data and registration of the math benchmark cases. Each data set is built once on the main thread
// after the runtime's allocators are up, checked (the engine's results against the benchmark's own
// scalar forms) before anything is timed, and must outlive the benchmark run.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct MatrixBenchmarkData
{
    std::vector<Matrix4x4f> lhs;
    std::vector<Matrix4x4f> rhs;
    Matrix4x4f base;
    std::vector<Matrix4x4f> out;
    Matrix4x4f transform;
    std::vector<Vector3f> points;
    std::vector<Vector3f> transformedPoints;
    // Interleaved vertices: a position followed by a normal and a texture coordinate.
    std::vector<float> vertices;
    std::vector<float> transformedVertices;
};

struct CurveBenchmarkData
{
    AnimationCurve engineCurve;
    // A copy evaluated only without the cache, so that its search hint stays where a fresh curve
    // has it and the timing is the uncached path's own.
    AnimationCurve uncachedCurve;
    std::vector<float> sequentialTimes;
    std::vector<float> randomTimes;
};

// A gradient's keys copied into plain arrays for the benchmark's own scalar form.
struct ScalarGradient
{
    float red[Gradient::kMaxKeys];
    float green[Gradient::kMaxKeys];
    float blue[Gradient::kMaxKeys];
    float alpha[Gradient::kMaxKeys];
    std::uint16_t colorTimes[Gradient::kMaxKeys];
    std::uint16_t alphaTimes[Gradient::kMaxKeys];
    int colorCount;
    int alphaCount;
    bool fixed;
};

struct GradientBenchmarkData
{
    Gradient gradient;
    ScalarGradient scalar;
    // A multiple of four, for the four-at-once case.
    std::vector<float> times;
};

// All return false, after printing what disagreed to stderr, when an engine result differs from
// the scalar form it is timed against.
bool BuildMatrixBenchmarkData(MatrixBenchmarkData& data);
bool BuildCurveBenchmarkData(CurveBenchmarkData& data);
bool BuildGradientBenchmarkData(GradientBenchmarkData& data);

void RegisterMatrixBenchmarks(MatrixBenchmarkData& data);
void RegisterCurveBenchmarks(CurveBenchmarkData& data);
void RegisterGradientBenchmarks(GradientBenchmarkData& data);
