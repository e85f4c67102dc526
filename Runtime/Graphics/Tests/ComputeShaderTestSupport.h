#pragma once
// Test helpers: ComputeShader objects made through the class factory (deleted at tear-down), and
// the records of a variant built in code.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Graphics/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"

class ComputeShaderObjects
{
public:
    void SetUp()
    {
        m_OwnsNameTable = !IsPropertyNameTableCreated();
        if (m_OwnsNameTable)
            InitPropertyNameTable();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(ComputeShader::RegisterFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }
    void TearDown()
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        m_Made.clear();
        ObjectModuleCleanup();
        AttachCoreClassFactory(72, nullptr, 0);
        if (m_OwnsNameTable)
            CleanupPropertyNameTable();
    }
    ComputeShader& Make()
    {
        auto* shader = static_cast<ComputeShader*>(
            ProduceObject(TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(shader, nullptr);
        m_Made.push_back(shader);
        return *shader;
    }
    // Deletes one object made here before tear-down.
    void Delete(ComputeShader& shader)
    {
        for (std::size_t i = 0; i < m_Made.size(); ++i)
            if (m_Made[i] == &shader)
                m_Made.erase(m_Made.begin() + static_cast<std::ptrdiff_t>(i));
        DeleteObject(&shader);
    }

private:
    std::vector<Object*> m_Made;
    bool m_OwnsNameTable = false;
};

inline int Name(const char* text)
{
    return PropertyNameToID(text);
}

inline ComputeShaderResource Resource(const char* name, int bindPoint)
{
    ComputeShaderResource resource;
    resource.name = Name(name);
    resource.generatedName = Name(name);
    resource.bindPoint = bindPoint;
    return resource;
}

inline ComputeShaderParam Param(const char* name, int offset, int arraySize, int rowCount, int colCount)
{
    ComputeShaderParam param;
    param.name = Name(name);
    param.offset = offset;
    param.arraySize = arraySize;
    param.rowCount = rowCount;
    param.colCount = colCount;
    return param;
}

inline ComputeShaderCB ConstantBuffer(const char* name, int byteSize, std::vector<ComputeShaderParam> params)
{
    ComputeShaderCB buffer;
    buffer.name = Name(name);
    buffer.byteSize = byteSize;
    for (const ComputeShaderParam& param : params)
        buffer.params.push_back(param);
    return buffer;
}

inline ComputeShaderKernel Kernel(const char* name, const void* code, std::size_t size, std::uint32_t groupSizeX)
{
    ComputeShaderKernel kernel;
    kernel.name = Name(name);
    kernel.code.resize(size);
    if (size != 0)
        std::memcpy(kernel.code.data(), code, size);
    kernel.threadGroupSize[0] = groupSizeX;
    kernel.threadGroupSize[1] = 1;
    kernel.threadGroupSize[2] = 1;
    return kernel;
}

inline ComputeShaderVariant Variant(int renderer, int level)
{
    ComputeShaderVariant variant;
    variant.targetRenderer = renderer;
    variant.targetLevel = level;
    variant.resourcesResolved = true;
    return variant;
}

// A GLSL kernel of 8 threads a group: values[i] = i * g_Multiplier + g_Offset + u_Add, with the
// two factors in uniform block "Params" (binding 1), the output "Values" at storage binding 0 and
// u_Add a plain uniform.
constexpr char kAffineKernelSource[] = R"(#version 430
layout(local_size_x = 8) in;
layout(std140, binding = 1) uniform Params { uint g_Multiplier; uint g_Offset; };
layout(std430, binding = 0) buffer Values { uint values[]; };
uniform uint u_Add;
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * g_Multiplier + g_Offset + u_Add;
}
)";

// The OpenGL variant of that kernel for the active context level, bind points left to the device.
inline ComputeShaderVariant AffineKernelVariant(int glContextLevel)
{
    ComputeShaderVariant variant = Variant(17, glContextLevel);
    variant.resourcesResolved = false;
    variant.kernels.push_back(Kernel("CSMain", kAffineKernelSource, sizeof(kAffineKernelSource) - 1, 0));
    return variant;
}

// A buffer of 32-bit values as the device holds it.
inline std::vector<std::uint32_t> ReadValues(ComputeBuffer& buffer)
{
    std::vector<std::uint32_t> values(buffer.GetCount(), 0xCDCDCDCDu);
    buffer.GetData(values.data(), values.size() * 4, 0);
    return values;
}

// The CPU's i * factor + offset for the first count of size values, zeros after them.
inline std::vector<std::uint32_t> AffineValues(std::uint32_t size, std::uint32_t count, std::uint32_t factor,
                                               std::uint32_t offset)
{
    std::vector<std::uint32_t> values(size, 0);
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = i * factor + offset;
    return values;
}
