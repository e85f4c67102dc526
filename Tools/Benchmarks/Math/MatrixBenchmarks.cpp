// Matrix product and bulk point transform cases. The engine's functions are timed beside scalar
// forms written here straight from the definitions: out(r,c) = sum over k of lhs(r,k) * rhs(k,c),
// accumulated from k = 0 up, and a point p mapped to the upper 3x4 times (p, 1), the matrix copied
// once before the loop. The scalar product stays out of line: every product costs a call, as the
// engine's library functions do, and inlined into a loop it compiled to slower code.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>

#include "Tools/Benchmarks/Math/MathBenchmarks.h"

namespace
{
constexpr size_t kMatrixCount = 1024;
constexpr size_t kPointCount = 4096;
// Position, normal and texture coordinate.
constexpr size_t kVertexFloats = 8;
constexpr size_t kVertexStride = kVertexFloats * sizeof(float);
constexpr double kMinTimeSeconds = 0.1;

[[gnu::noinline]] void ScalarProduct(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float sum = lhs.Get(r, 0) * rhs.Get(0, c);
            for (int k = 1; k < 4; ++k)
                sum += lhs.Get(r, k) * rhs.Get(k, c);
            out.Get(r, c) = sum;
        }
}

[[gnu::noinline]] void ScalarArrayProduct(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out,
                                          size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ScalarProduct(lhs[i], rhs[i], out[i]);
}

[[gnu::noinline]] void ScalarArrayProductWithBase(const Matrix4x4f& base, const Matrix4x4f* a,
                                                  const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f temp;
        ScalarProduct(base, a[i], temp);
        ScalarProduct(temp, b[i], out[i]);
    }
}

// The point is read whole before the result is stored, as a by-value point product would: a store
// through out could otherwise alias the input and force every coordinate to be read again.
template <bool kWithTranslation>
inline void ScalarTransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    const float p[3] = {in[0], in[1], in[2]};
    float result[3];
    for (int r = 0; r < 3; ++r)
    {
        result[r] = m.Get(r, 0) * p[0] + m.Get(r, 1) * p[1] + m.Get(r, 2) * p[2];
        if constexpr (kWithTranslation)
            result[r] += m.Get(r, 3);
    }
    for (int r = 0; r < 3; ++r)
        out[r] = result[r];
}

template <bool kWithTranslation>
[[gnu::noinline]] void ScalarTransformPoints(const Matrix4x4f& m, const Vector3f* in, Vector3f* out,
                                             size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ScalarTransformPoint<kWithTranslation>(m, &in[i].x, &out[i].x);
}

// The vertex buffers hold floats only, so every stride multiple of 4 bytes lands on a float.
[[gnu::noinline]] void ScalarTransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride,
                                                    void* out, size_t outStride, size_t count)
{
    const std::uint8_t* source = static_cast<const std::uint8_t*>(in);
    std::uint8_t* destination = static_cast<std::uint8_t*>(out);
    const Matrix4x4f local = m;
    for (size_t i = 0; i < count; ++i)
        ScalarTransformPoint<true>(local, reinterpret_cast<const float*>(source + i * inStride),
                                   reinterpret_cast<float*>(destination + i * outStride));
}

bool Agrees(float engine, float scalar)
{
    return std::fabs(engine - scalar) <= 1e-5f * std::fmax(1.0f, std::fabs(scalar));
}

bool CheckFloats(const char* what, const float* engine, const float* scalar, size_t count, size_t stride)
{
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < stride; ++j)
            if (!Agrees(engine[i * stride + j], scalar[i * stride + j]))
            {
                std::fprintf(
                    stderr,
                    "MathBenchmarks: %s: element %zu of item %zu is %.9g, the scalar form gives %.9g\n", what,
                    j, i, engine[i * stride + j], scalar[i * stride + j]);
                return false;
            }
    return true;
}

void FillMatrix(std::mt19937& random, Matrix4x4f& m)
{
    std::uniform_real_distribution<float> element(-2.0f, 2.0f);
    for (float& value : m.m_Data)
        value = element(random);
}

void FillPoint(std::mt19937& random, float* p)
{
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (int i = 0; i < 3; ++i)
        p[i] = coordinate(random);
}

// Fills an output with NaNs, which agree with nothing, so that a check never passes on what an
// earlier call left behind.
template <typename T>
void Poison(std::vector<T>& values)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float* floats = reinterpret_cast<float*>(values.data());
    for (size_t i = 0; i < values.size() * sizeof(T) / sizeof(float); ++i)
        floats[i] = nan;
}

template <typename Body>
void RegisterCase(const char* name, size_t items, Body body)
{
    benchmark::RegisterBenchmark(name,
                                 [items, body](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         body();
                                         benchmark::ClobberMemory();
                                     }
                                     state.SetItemsProcessed(state.iterations() *
                                                             static_cast<int64_t>(items));
                                 })
        ->MinTime(kMinTimeSeconds);
}
} // namespace

bool BuildMatrixBenchmarkData(MatrixBenchmarkData& data)
{
    std::mt19937 random(20240611u);
    data.lhs.resize(kMatrixCount);
    data.rhs.resize(kMatrixCount);
    data.out.resize(kMatrixCount);
    for (size_t i = 0; i < kMatrixCount; ++i)
    {
        FillMatrix(random, data.lhs[i]);
        FillMatrix(random, data.rhs[i]);
    }
    FillMatrix(random, data.base);
    FillMatrix(random, data.transform);

    data.points.resize(kPointCount);
    data.transformedPoints.resize(kPointCount);
    for (Vector3f& p : data.points)
        FillPoint(random, &p.x);
    data.vertices.resize(kPointCount * kVertexFloats);
    for (size_t i = 0; i < kPointCount; ++i)
        FillPoint(random, &data.vertices[i * kVertexFloats]);
    data.transformedVertices.assign(data.vertices.size(), 0.0f);

    std::vector<Matrix4x4f> expected(kMatrixCount);
    bool agrees = true;

    Poison(data.out);
    for (size_t i = 0; i < kMatrixCount; ++i)
    {
        MultiplyMatrices4x4(data.lhs[i], data.rhs[i], data.out[i]);
        ScalarProduct(data.lhs[i], data.rhs[i], expected[i]);
    }
    agrees = agrees &&
             CheckFloats("MultiplyMatrices4x4", data.out[0].m_Data, expected[0].m_Data, kMatrixCount, 16);

    Poison(data.out);
    MultiplyMatrixArray4x4(data.lhs.data(), data.rhs.data(), data.out.data(), kMatrixCount);
    agrees = agrees &&
             CheckFloats("MultiplyMatrixArray4x4", data.out[0].m_Data, expected[0].m_Data, kMatrixCount, 16);

    Poison(data.out);
    MultiplyMatrixArrayWithBase4x4(data.base, data.lhs.data(), data.rhs.data(), data.out.data(),
                                   kMatrixCount);
    ScalarArrayProductWithBase(data.base, data.lhs.data(), data.rhs.data(), expected.data(), kMatrixCount);
    agrees = agrees && CheckFloats("MultiplyMatrixArrayWithBase4x4", data.out[0].m_Data, expected[0].m_Data,
                                   kMatrixCount, 16);

    std::vector<Vector3f> expectedPoints(kPointCount);
    Poison(data.transformedPoints);
    TransformPoints3x4(data.transform, data.points.data(), data.transformedPoints.data(), kPointCount);
    ScalarTransformPoints<true>(data.transform, data.points.data(), expectedPoints.data(), kPointCount);
    agrees = agrees && CheckFloats("TransformPoints3x4", &data.transformedPoints[0].x, &expectedPoints[0].x,
                                   kPointCount, 3);

    Poison(data.transformedPoints);
    TransformPoints3x3(data.transform, data.points.data(), data.transformedPoints.data(), kPointCount);
    ScalarTransformPoints<false>(data.transform, data.points.data(), expectedPoints.data(), kPointCount);
    agrees = agrees && CheckFloats("TransformPoints3x3", &data.transformedPoints[0].x, &expectedPoints[0].x,
                                   kPointCount, 3);

    std::vector<float> expectedVertices(data.vertices.size(), 0.0f);
    TransformPointsStrided3x4(data.transform, data.vertices.data(), kVertexStride,
                              data.transformedVertices.data(), kVertexStride, kPointCount);
    ScalarTransformPointsStrided(data.transform, data.vertices.data(), kVertexStride, expectedVertices.data(),
                                 kVertexStride, kPointCount);
    // The whole vertex is compared: the strided form must leave the other attributes alone.
    agrees = agrees && CheckFloats("TransformPointsStrided3x4", data.transformedVertices.data(),
                                   expectedVertices.data(), kPointCount, kVertexFloats);
    return agrees;
}

void RegisterMatrixBenchmarks(MatrixBenchmarkData& data)
{
    MatrixBenchmarkData* d = &data;
    RegisterCase("MatrixProduct4x4/engine", kMatrixCount,
                 [d]
                 {
                     for (size_t i = 0; i < kMatrixCount; ++i)
                         MultiplyMatrices4x4(d->lhs[i], d->rhs[i], d->out[i]);
                 });
    RegisterCase("MatrixProduct4x4/scalar", kMatrixCount,
                 [d]
                 {
                     for (size_t i = 0; i < kMatrixCount; ++i)
                         ScalarProduct(d->lhs[i], d->rhs[i], d->out[i]);
                 });
    RegisterCase("MatrixArrayProduct4x4/engine", kMatrixCount,
                 [d] { MultiplyMatrixArray4x4(d->lhs.data(), d->rhs.data(), d->out.data(), kMatrixCount); });
    RegisterCase("MatrixArrayProduct4x4/scalar", kMatrixCount,
                 [d] { ScalarArrayProduct(d->lhs.data(), d->rhs.data(), d->out.data(), kMatrixCount); });
    RegisterCase("MatrixArrayProductWithBase4x4/engine", kMatrixCount,
                 [d] {
                     MultiplyMatrixArrayWithBase4x4(d->base, d->lhs.data(), d->rhs.data(), d->out.data(),
                                                    kMatrixCount);
                 });
    RegisterCase(
        "MatrixArrayProductWithBase4x4/scalar", kMatrixCount,
        [d]
        { ScalarArrayProductWithBase(d->base, d->lhs.data(), d->rhs.data(), d->out.data(), kMatrixCount); });

    RegisterCase(
        "TransformPoints3x4/engine", kPointCount,
        [d]
        { TransformPoints3x4(d->transform, d->points.data(), d->transformedPoints.data(), kPointCount); });
    RegisterCase("TransformPoints3x4/scalar", kPointCount,
                 [d] {
                     ScalarTransformPoints<true>(d->transform, d->points.data(), d->transformedPoints.data(),
                                                 kPointCount);
                 });
    RegisterCase(
        "TransformPoints3x3/engine", kPointCount,
        [d]
        { TransformPoints3x3(d->transform, d->points.data(), d->transformedPoints.data(), kPointCount); });
    RegisterCase("TransformPoints3x3/scalar", kPointCount,
                 [d] {
                     ScalarTransformPoints<false>(d->transform, d->points.data(), d->transformedPoints.data(),
                                                  kPointCount);
                 });
    RegisterCase("TransformPointsStrided3x4/engine", kPointCount,
                 [d]
                 {
                     TransformPointsStrided3x4(d->transform, d->vertices.data(), kVertexStride,
                                               d->transformedVertices.data(), kVertexStride, kPointCount);
                 });
    RegisterCase("TransformPointsStrided3x4/scalar", kPointCount,
                 [d]
                 {
                     ScalarTransformPointsStrided(d->transform, d->vertices.data(), kVertexStride,
                                                  d->transformedVertices.data(), kVertexStride, kPointCount);
                 });
}
