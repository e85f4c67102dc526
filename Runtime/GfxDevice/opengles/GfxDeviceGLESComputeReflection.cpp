// What the OpenGL device reads back from a linked compute program for the compute shader that made
// it: GL decides the thread-group size and the layout of every uniform block, so both are always
// taken from the program; stored bind points are kept when they are final.

#include <cstring>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ComputeProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
constexpr GLsizei kNameBufferSize = 256;

// The shape of a GLSL value type: its base type, columns and rows (a vector has one row).
struct GLValueShape
{
    GLenum type;
    std::int32_t baseType;
    std::int32_t columns;
    std::int32_t rows;
};

constexpr GLValueShape kValueShapes[] = {
    {GL_FLOAT, kComputeParamFloat, 1, 1},           {GL_FLOAT_VEC2, kComputeParamFloat, 2, 1},
    {GL_FLOAT_VEC3, kComputeParamFloat, 3, 1},      {GL_FLOAT_VEC4, kComputeParamFloat, 4, 1},
    {GL_INT, kComputeParamInt, 1, 1},               {GL_INT_VEC2, kComputeParamInt, 2, 1},
    {GL_INT_VEC3, kComputeParamInt, 3, 1},          {GL_INT_VEC4, kComputeParamInt, 4, 1},
    {GL_UNSIGNED_INT, kComputeParamUInt, 1, 1},     {GL_UNSIGNED_INT_VEC2, kComputeParamUInt, 2, 1},
    {GL_UNSIGNED_INT_VEC3, kComputeParamUInt, 3, 1}, {GL_UNSIGNED_INT_VEC4, kComputeParamUInt, 4, 1},
    {GL_FLOAT_MAT2, kComputeParamFloat, 2, 2},      {GL_FLOAT_MAT3, kComputeParamFloat, 3, 3},
    {GL_FLOAT_MAT4, kComputeParamFloat, 4, 4},      {GL_FLOAT_MAT2x3, kComputeParamFloat, 2, 3},
    {GL_FLOAT_MAT2x4, kComputeParamFloat, 2, 4},    {GL_FLOAT_MAT3x2, kComputeParamFloat, 3, 2},
    {GL_FLOAT_MAT3x4, kComputeParamFloat, 3, 4},    {GL_FLOAT_MAT4x2, kComputeParamFloat, 4, 2},
    {GL_FLOAT_MAT4x3, kComputeParamFloat, 4, 3},
};

const GLValueShape* FindShape(GLenum type)
{
    for (const GLValueShape& shape : kValueShapes)
        if (shape.type == type)
            return &shape;
    return nullptr;
}

// A resource's name without the "[0]" GL adds to arrays, and whether it had one.
int InternResourceName(const GLEntryPointTable& gl, GLuint program, GLenum interface, GLuint index, bool* isArray)
{
    char name[kNameBufferSize] = {};
    GLsizei length = 0;
    gl.glGetProgramResourceName(program, interface, index, kNameBufferSize, &length, name);
    const std::size_t size = std::strlen(name);
    const bool array = size > 3 && std::strcmp(name + size - 3, "[0]") == 0;
    if (array)
        name[size - 3] = '\0';
    if (isArray != nullptr)
        *isArray = array;
    return InternShaderPropertyName(name);
}

template <std::size_t N>
void GetResourceProperties(const GLEntryPointTable& gl, GLuint program, GLenum interface, GLuint index,
                           const GLenum (&properties)[N], GLint (&values)[N])
{
    gl.glGetProgramResourceiv(program, interface, index, static_cast<GLsizei>(N), properties,
                              static_cast<GLsizei>(N), nullptr, values);
}

GLint ActiveResources(const GLEntryPointTable& gl, GLuint program, GLenum interface)
{
    GLint count = 0;
    gl.glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
    return count;
}

ComputeShaderResource ResourceAt(int name, int bindPoint)
{
    ComputeShaderResource resource;
    resource.name = name;
    resource.generatedName = name;
    resource.bindPoint = bindPoint;
    return resource;
}
} // namespace

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle& handle, ComputeShaderKernel& kernel,
                                                   ComputeShaderConstantBuffers& constantBuffers,
                                                   ComputeShaderParameters& uniforms, int flags)
{
    const GLuint program = ProgramOf(handle);
    const GLEntryPointTable& gl = m_Api.gl;
    if (program == 0 || !HasCompute() || gl.glGetProgramResourceiv == nullptr ||
        gl.glGetProgramInterfaceiv == nullptr || gl.glGetProgramResourceName == nullptr)
        return;
    const bool bindPointsFinal = flags != 0;

    GLint groupSize[3] = {0, 0, 0};
    gl.glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int axis = 0; axis < 3; ++axis)
        kernel.threadGroupSize[axis] = static_cast<std::uint32_t>(groupSize[axis] > 0 ? groupSize[axis] : 0);

    // Uniform blocks: the list index of each block of this program.
    const GLint blockCount = ActiveResources(gl, program, GL_UNIFORM_BLOCK);
    dynamic_array<int> listIndexOfBlock(kMemTempAlloc);
    listIndexOfBlock.resize(static_cast<std::size_t>(blockCount > 0 ? blockCount : 0), -1);
    if (!bindPointsFinal)
        kernel.cbs.clear();
    for (GLint block = 0; block < blockCount; ++block)
    {
        const int name = InternResourceName(gl, program, GL_UNIFORM_BLOCK, static_cast<GLuint>(block), nullptr);
        const GLenum properties[2] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE};
        GLint values[2] = {0, 0};
        GetResourceProperties(gl, program, GL_UNIFORM_BLOCK, static_cast<GLuint>(block), properties, values);
        int listIndex = -1;
        for (std::size_t i = 0; i < constantBuffers.size(); ++i)
            if (constantBuffers[i].name == name)
                listIndex = static_cast<int>(i);
        if (listIndex < 0)
        {
            ComputeShaderCB& added = *constantBuffers.emplace_back();
            added.name = name;
            added.byteSize = values[1];
            listIndex = static_cast<int>(constantBuffers.size()) - 1;
        }
        listIndexOfBlock[static_cast<std::size_t>(block)] = listIndex;
        if (!bindPointsFinal)
            kernel.cbs.push_back(ResourceAt(name, values[0]));
    }

    // Uniforms: members of a block become its parameters (a block shared with an earlier kernel
    // has them already), the others the program's plain uniforms.
    const GLint uniformCount = ActiveResources(gl, program, GL_UNIFORM);
    for (GLint index = 0; index < uniformCount; ++index)
    {
        const GLenum properties[5] = {GL_TYPE, GL_ARRAY_SIZE, GL_OFFSET, GL_BLOCK_INDEX, GL_LOCATION};
        GLint values[5] = {0, 0, 0, -1, -1};
        GetResourceProperties(gl, program, GL_UNIFORM, static_cast<GLuint>(index), properties, values);
        const GLValueShape* shape = FindShape(static_cast<GLenum>(values[0]));
        if (shape == nullptr)
            continue; // samplers and images are bound, not set
        bool isArray = false;
        const int name = InternResourceName(gl, program, GL_UNIFORM, static_cast<GLuint>(index), &isArray);
        const GLint block = values[3];
        if (block >= 0 && block < blockCount)
        {
            ComputeShaderCB& buffer = constantBuffers[static_cast<std::size_t>(listIndexOfBlock[block])];
            bool known = false;
            for (const ComputeShaderParam& param : buffer.params)
                known = known || param.name == name;
            if (known)
                continue;
            ComputeShaderParam& param = *buffer.params.emplace_back();
            param.name = name;
            param.type = shape->baseType;
            param.offset = values[2];
            param.arraySize = isArray ? values[1] : 0;
            param.rowCount = shape->rows;
            param.colCount = shape->columns;
            continue;
        }
        if (values[4] < 0)
            continue;
        ComputeUniform& uniform = *uniforms.emplace_back();
        uniform.name = name;
        uniform.type = shape->baseType;
        uniform.location = values[4];
        uniform.arraySize = values[1] > 0 ? values[1] : 1;
        // The device's setters take a vector's components as rows and a matrix's as columns x rows.
        uniform.rows = shape->rows == 1 ? shape->columns : shape->rows;
        uniform.columns = shape->rows == 1 ? 1 : shape->columns;
    }

    if (bindPointsFinal)
        return;
    // Storage blocks: the kernel may write any of them.
    kernel.inBuffers.clear();
    kernel.outBuffers.clear();
    const GLint storageCount = ActiveResources(gl, program, GL_SHADER_STORAGE_BLOCK);
    for (GLint block = 0; block < storageCount; ++block)
    {
        const GLenum properties[1] = {GL_BUFFER_BINDING};
        GLint values[1] = {0};
        GetResourceProperties(gl, program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), properties, values);
        kernel.outBuffers.push_back(
            ResourceAt(InternResourceName(gl, program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), nullptr),
                       values[0]));
    }
}
