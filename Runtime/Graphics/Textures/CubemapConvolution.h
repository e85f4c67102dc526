#pragma once
// Cube-map convolution on six float face images: a cube filtered into a blurred cube, or a chain
// of levels each blurred from the one above, with disc, cone, cosine, angular Gaussian and
// cosine-power kernels, and the irradiance filter through spherical harmonics. Per-texel
// directions and solid angles come from a normaliser cube made once per size, angle weights from
// a table indexed by the cosine, and each tap visits only the texels inside per-face boxes around
// its kernel. The rows of one face at a time run as jobs on the job workers (on the calling
// thread when there is no job system); the jobs read the source and the tables and write disjoint
// rows of the destination, so the result is the same on any number of workers. Callers keep the
// images and tables alive until the call returns.

#include <vector>

#include "Runtime/Graphics/Textures/CubemapGeometry.h"
#include "Runtime/Math/Vector3.h"

enum CubeFilterType
{
    kCubeFilterDisc = 0,
    kCubeFilterCone = 1,
    kCubeFilterCosine = 2,
    kCubeFilterAngularGaussian = 3,
    kCubeFilterCosinePower = 4,      // the power applied per tap
    kCubeFilterCosinePowerTable = 5, // the power through the weight table
};

// Six faces that own their floats.
struct OwnedCubeImage
{
    CubeFaceImage faces[6];
    std::vector<float> storage[6];
};

// A normaliser cube (four channels per texel: the unit direction and the solid angle) and the
// angle weight table, entry i standing for the cosine i / (entries - 1).
struct CubeFilterTables
{
    OwnedCubeImage normalizer;
    std::vector<float> weights;
};

// Per face {min x, min y, min z, max x, max y, max z}; empty while min > max.
struct CubeFilterBox
{
    int minX, minY, minZ, maxX, maxY, maxZ;
};

// progress of the whole run, the range of the current level and its start.
using CubeFilterProgressFunc = void (*)(void* userData, float progress, float range, float low);

// Most levels a mip-chain filter takes values for.
constexpr int kMaxCubeFilterLevels = 17;

struct CubeFilterSettings
{
    int filterType = kCubeFilterCone;
    // Per output level: a filter angle in degrees, or a cosine power for filter type 4.
    float levelValues[kMaxCubeFilterLevels] = {};
    int fixupMode = kCubemapFixupNone;
    int fixupWidth = 0;
    int fixupFirstLevel = 0;
    int tapRadiusLimit = 0; // 0: none
    float texelStepFactor = 1.0f;
    bool solidAngleWeighting = false;
    CubeFilterProgressFunc progress = nullptr;
    void* progressUserData = nullptr;
};

// The first channel of the texel direction hits.
float* DirectionToTexelData(const Vector3f& direction, const CubeFaceImage (&cube)[6]);
// The 25 real spherical-harmonic basis values of bands 0-4 (index l^2 + l + m) of a unit direction,
// with the Condon-Shortley sign on odd m.
void EvaluateSHBasis(const Vector3f& direction, double (&basis)[25]);
// Fills entries weights for the cone (1), angular Gaussian (3) or table cosine power (5) kernel of
// the angle; other types leave the table as it is.
void BuildAngleWeightTable(float* table, int entries, int filterType, float angleDegrees, float power);
// Directions (bent by the fix-up mode) and solid angles of every texel of a size x size cube.
void BuildNormalizerCube(int size, OwnedCubeImage& cube, int fixupMode);
// The weight table (its present entry count) for the halved angle, held between one texel's angle
// and 90 degrees, and the normaliser cube of the size.
void PrepareCubeFilterTables(CubeFilterTables& tables, int filterType, int size, int fixupMode,
                             float angleDegrees, float power);
void ClearFilterExtents(CubeFilterBox (&boxes)[6]);
// Grows the boxes by the texels within radius of the texel centre hits, across face edges into
// the neighbours (and the whole opposite face when the radius reaches past a whole face).
void DetermineFilterExtents(const Vector3f& centre, int size, int radius, CubeFilterBox (&boxes)[6]);
// One filtered texel (at most four channels) into out: the weighted mean of the source texels in
// the boxes whose direction lies within cosineLimit of centre; the source texel centre hits when
// nothing is weighted.
void FilterCubeTap(const Vector3f& centre, const CubeFilterBox (&boxes)[6], const OwnedCubeImage& normalizer,
                   const CubeFaceImage (&source)[6], float* out, int filterType, float cosineLimit, float power,
                   bool solidAngleWeighting, const CubeFilterTables& tables);
// Rows [firstRow, endRow) of one destination face.
void FilterCubeFaceRows(const CubeFaceImage (&source)[6], CubeFaceImage& destination, int face, int firstRow,
                        int endRow, int radius, float cosineLimit, float power, int filterType,
                        bool solidAngleWeighting, int fixupMode, const CubeFilterTables& tables);
// One level, all faces, with tables prepared for the source size (PrepareCubeFilterTables).
// False, nothing written, for faces that are not square and of one size and channel count per
// cube, or tables of another size.
bool FilterCubeFaces(const CubeFaceImage (&source)[6], CubeFaceImage (&destination)[6], int filterType,
                     bool solidAngleWeighting, int fixupMode, float angleDegrees, float power,
                     float texelStepFactor, int tapRadiusLimit, const CubeFilterTables& tables,
                     CubeFilterProgressFunc progress, void* userData, float low, float high);
// levels cube images of each chain: level 0 copied (scaled bilinearly when the sizes differ),
// each later level filtered from level L - 1 of the source chain with that level's value, then
// fixed up from the first fix-up level on. False for more than 17 levels or faces that do not
// fit; levels already written stay.
bool FilterCubeMipChain(CubeFaceImage (*sourceChain)[6], CubeFaceImage (*destinationChain)[6], int levels,
                        const CubeFilterSettings& settings, float exponent);
// The irradiance of source into destination through bands 0-4 of spherical harmonics. False for
// faces that do not fit.
bool SHConvolveCube(const CubeFaceImage (&source)[6], CubeFaceImage (&destination)[6], bool solidAngleWeighting,
                    int fixupMode, CubeFilterTables& tables);
