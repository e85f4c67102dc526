#pragma once
// GpuProgramParameters: the device-independent description of everything a GPU program reads,
// each input named by its property-name id: value parameters (scalars, vectors, matrices), global
// or inside constant buffers; textures; buffers; random-write parameters; sampler bindings; and
// where the program wants the per-draw built-in matrices. The shader subsystem fills it from
// stored program data, the OpenGL device by reflecting a linked program. It is built once on the
// thread that creates the program, finished with FinishSetup, and only read after that; the
// parameter blobs of draws are laid out in its order.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct CreateGpuProgramOutput;
struct ParameterPatchList;
struct ShaderPropertySheetView;

// How parameter names become property-name ids: the shader subsystem installs its interning at
// start-up (built-in names get their tagged ids). Without one every name reads as -1.
using ShaderPropertyNameInterner = int (*)(const char* name);
void SetShaderPropertyNameInterner(ShaderPropertyNameInterner interner);
// The id of a name through the installed interning; -1 for no name.
int InternShaderPropertyName(const char* name);

enum ValueParameterFlags : std::uint8_t
{
    kValueParamMatrix = 1,
    // A matrix the program declares as an array of vectors.
    kValueParamMatrixAsVectorArray = 2,
};

// The data types the filling code supplies.
enum ShaderParamDataType : std::int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamUInt = 5,
};

struct ValueParameter
{
    std::int32_t nameID;
    std::int32_t index;     // uniform location, or byte offset inside its constant buffer
    std::int32_t arraySize; // 0: not an array
    std::int32_t dataType;  // ShaderParamDataType
    std::uint8_t rowCount;
    std::uint8_t columnCount;
    std::uint8_t flags; // ValueParameterFlags
};

struct TextureParameter
{
    std::int32_t nameID;
    std::int32_t textureUnit;
    std::int32_t samplerIndex; // -1: none
    TextureDimension dimension;
};

struct UAVParameter
{
    std::int32_t nameID;
    std::int32_t index;
    std::int32_t originalIndex;
};

struct BufferParameter
{
    std::int32_t nameID;
    std::int32_t binding;
    std::int32_t counterBinding;
    std::int32_t counterOffset;
};

struct SamplerParameter
{
    std::int32_t bindPoint;
    std::uint32_t samplerState; // packed sampler state
};

struct ImageParameter
{
    std::int32_t nameID;
    std::int32_t imageUnit;
};

enum ConstantBufferKind : std::int32_t
{
    kConstantBufferOrdinary = 0,
    // The per-instance data of GPU instancing.
    kConstantBufferInstancing = 1,
    // Filled by the engine itself (stereo, draw-call information).
    kConstantBufferEngine = 2,
};

struct ConstantBufferInfo
{
    std::int32_t nameID = -1;
    dynamic_array<ValueParameter> values{kMemDynamicArray}; // index = byte offset in the buffer
    std::int32_t size = 0;       // bytes, a multiple of 16
    std::int32_t bindIndex = -1; // -1: none
    std::int32_t kind = kConstantBufferOrdinary;
    std::uint32_t floatCount = 0;
    std::uint32_t vectorCount = 0;
    std::uint32_t matrixCount = 0;
};

// Which constant buffer a per-draw matrix lives in: the buffer's size and name id, compared as a
// pair (both may exceed 16 bits). All zero when the matrix is not in a constant buffer.
struct ConstantBufferKey
{
    std::int32_t size = 0;
    std::int32_t nameID = 0;
    bool operator==(const ConstantBufferKey& other) const { return size == other.size && nameID == other.nameID; }
};

struct PerDrawMatrixSlot
{
    std::int32_t index = -1; // -1: the program does not use the matrix
    std::int16_t rowCount = 0;
    std::int16_t columnCount = 0;
    ConstantBufferKey key;
    std::uint8_t declaredAsVectorArray = 0;
};

// An earlier location of a per-draw matrix the program declares more than once.
struct PerDrawMatrixLocation
{
    std::int32_t index = -1;
    ConstantBufferKey key;
};
constexpr int kPerDrawMatrixExtraLocations = 4;

// Names that programs read, shared by programs built on several threads: a sorted set of ids
// without the built-in names, behind a spin lock.
class PropertyNameSet
{
public:
    void Insert(int nameID);
    const dynamic_array<int>& GetNames() const { return m_Names; }

private:
    std::atomic<std::uint32_t> m_Lock{0};
    dynamic_array<int> m_Names = dynamic_array<int>(kMemDynamicArray);
};

// The largest element count one value parameter may have: blob entries count elements in 16 bits.
constexpr std::int32_t kMaxValueParameterArraySize = 0xFFFF;

class GpuProgramParameters
{
public:
    GpuProgramParameters() = default;
    GpuProgramParameters(const GpuProgramParameters&) = delete;
    GpuProgramParameters& operator=(const GpuProgramParameters&) = delete;

    // Appends a constant buffer (before any of its members is added); returns its index.
    int AddConstantBuffer(const char* name, int size, int bindIndex, int kind);
    // A scalar or vector (row count 1) in the global list (constantBuffer -1) or a constant buffer.
    void AddValueParam(const char* name, int index, int arraySize, int dataType, int columnCount, int constantBuffer,
                       PropertyNameSet* names);
    // A matrix; a per-draw built-in matrix also records its location (the object-to-world and
    // world-to-object matrices only there). The form without flags is a plain matrix.
    void AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount, int columnCount,
                        int constantBuffer, std::uint8_t flags, PropertyNameSet* names);
    void AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount, int columnCount,
                        int constantBuffer, PropertyNameSet* names)
    {
        AddMatrixParam(name, index, arraySize, dataType, rowCount, columnCount, constantBuffer, kValueParamMatrix,
                       names);
    }
    void AddTextureParam(const char* name, int textureUnit, int samplerIndex, TextureDimension dimension,
                         PropertyNameSet* names);
    void AddUAVParam(const char* name, int index, int originalIndex, PropertyNameSet* names);
    void AddBufferParam(const char* name, int binding, PropertyNameSet* names, int counterBinding, int counterOffset);

    // The first texture parameter of that name and dimension, or null.
    const TextureParameter* FindTextureParam(int nameID, TextureDimension dimension) const;

    // Sorts each value list into its float, vector and matrix groups, counts them and computes the
    // blob size bound. False, with an error, when a value parameter has more elements than a blob
    // entry can count; the parameters are then unusable (IsValid false) and packing writes nothing.
    bool FinishSetup();
    bool IsValid() const { return m_Valid; }

    // Appends this program's parameter blob (ParameterBlob.h) to blob, from the full lookup:
    // built-in names read the device's built-in values, other names the local sheet, then the
    // global one. Every value parameter gets an entry, zeros where the source has fewer elements
    // or none; a texture found nowhere gets the default texture of its dimension and sets
    // *missingTexture (when given). With a patch list, every value not from the local sheet is
    // listed at its offset (baseOffset + its position in what this call appends).
    void PackParameters(const ShaderPropertySheetView& local, const ShaderPropertySheetView& global,
                        const BuiltinShaderParamValues& builtins, dynamic_array<std::uint8_t>& blob,
                        std::uint64_t baseOffset, ParameterPatchList* patches, bool* missingTexture) const;
    // Appends this program's blob from one property block: only what the block holds gets an
    // entry, with as many elements as both it and the parameter have; per-instance constant
    // buffers are packed, engine-filled ones are not; the sampler section is empty.
    void PackPropertyBlock(const ShaderPropertySheetView& sheet, dynamic_array<std::uint8_t>& blob) const;

    const dynamic_array<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<UAVParameter>& GetUAVParams() const { return m_UAVParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const dynamic_array<ConstantBufferInfo>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const PerDrawMatrixSlot& GetPerDrawMatrix(int matrix) const { return m_PerDrawMatrices[matrix]; }
    const PerDrawMatrixLocation& GetPerDrawMatrixExtra(int matrix, int i) const
    {
        return m_PerDrawMatrixExtra[matrix][i];
    }
    std::uint32_t GetFloatCount() const { return m_FloatCount; }
    std::uint32_t GetVectorCount() const { return m_VectorCount; }
    std::uint32_t GetMatrixCount() const { return m_MatrixCount; }
    std::uint32_t GetParameterBlockSize() const { return m_ParameterBlockSize; }

    // Filled directly by their owners: sampler bindings from stored program data (copied unchanged
    // into blobs), image parameters and atomic-counter bindings by the OpenGL reflection.
    dynamic_array<SamplerParameter> samplers{kMemDynamicArray};
    dynamic_array<ImageParameter> imageParams{kMemDynamicArray};
    dynamic_array<std::uint32_t> atomicCounterBindings = dynamic_array<std::uint32_t>(kMemDynamicArray);

private:
    void AddValue(const char* name, const ValueParameter& value, int constantBuffer, PropertyNameSet* names);
    // Records a per-draw matrix's location; false when the matrix never enters a value list.
    bool RecordPerDrawMatrix(int matrix, int index, int rowCount, int columnCount, int constantBuffer,
                             std::uint8_t flags);

    std::uint32_t m_FloatCount = 0;
    std::uint32_t m_VectorCount = 0;
    std::uint32_t m_MatrixCount = 0;
    std::uint32_t m_ParameterBlockSize = 0;
    bool m_Valid = true;
    dynamic_array<ValueParameter> m_ValueParams{kMemDynamicArray};
    dynamic_array<TextureParameter> m_TextureParams{kMemDynamicArray};
    dynamic_array<UAVParameter> m_UAVParams{kMemDynamicArray};
    dynamic_array<BufferParameter> m_BufferParams{kMemDynamicArray};
    dynamic_array<ConstantBufferInfo> m_ConstantBuffers{kMemDynamicArray};
    PerDrawMatrixSlot m_PerDrawMatrices[kBuiltinPerDrawMatrixCount];
    PerDrawMatrixLocation m_PerDrawMatrixExtra[kBuiltinPerDrawMatrixCount][kPerDrawMatrixExtraLocations];
};

// Bytes of one value list's section in a parameter blob: a 4-byte header per entry with its
// elements at 4, 16 or 64 bytes for the float, vector and matrix groups, and the terminator.
std::uint32_t ValueSectionSize(const dynamic_array<ValueParameter>& values, std::uint32_t floatCount,
                               std::uint32_t vectorCount, std::uint32_t matrixCount);

// A new, empty parameters object (label GfxDevice), stored in the output; devices call it while
// they create a program. Null when memory ran out.
GpuProgramParameters* CreateGpuProgramParameters(CreateGpuProgramOutput& output);

// The last uploaded values of a program, one float run per value parameter (the global list, then
// each constant buffer's list), all NaN at first so the first upload of each is never skipped.
struct GpuProgramValueCache
{
    // The float offset of each parameter.
    dynamic_array<std::uint32_t> offsets = dynamic_array<std::uint32_t>(kMemGfxDevice);
    dynamic_array<float> values = dynamic_array<float>(kMemGfxDevice);
};
bool InitParameterValueCache(GpuProgramValueCache& cache, const GpuProgramParameters& parameters);
