#pragma once
// Test helpers: ComputeShader objects made through the class factory (deleted at tear-down), and
// the records of a variant built in code.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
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
