#include "Runtime/Shaders/ShaderWarmup.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Time/TimeSource.h"

namespace
{
// Position, normal, colour, texture coordinates 0 and 1, tangent.
constexpr std::uint32_t kWarmupChannels = 159;
constexpr std::uint32_t kWarmupStride = 60;
constexpr std::uint32_t kWarmupVertexCount = 3;
constexpr int kTriangleStrip = 1;
constexpr int kVertexStage = 1;
constexpr int kFragmentStage = 2;

// Registered during static initialisation (the list is zero-filled storage, usable in any order);
// the graphics start resolves it.
StaticVertexFormat s_WarmupVertexFormat;

struct WarmupVertexFormatRegistration
{
    WarmupVertexFormatRegistration() { RegisterStaticVertexFormat(&s_WarmupVertexFormat, kWarmupChannels); }
};

WarmupVertexFormatRegistration s_WarmupVertexFormatRegistration;

// The device's frame for the warm-up: opened when it is not open (and closed by the destructor
// then), or refused when the device is not usable.
class WarmupFrame
{
public:
    explicit WarmupFrame(GfxDevice& device) : m_Device(device)
    {
        if (device.IsInsideFrame())
            return;
        device.BeginFrame();
        m_Opened = true;
        if (!device.IsValidState())
            m_Usable = false;
    }
    ~WarmupFrame()
    {
        if (m_Opened)
            m_Device.EndFrame();
    }
    WarmupFrame(const WarmupFrame&) = delete;
    WarmupFrame& operator=(const WarmupFrame&) = delete;
    bool IsUsable() const { return m_Usable; }

private:
    GfxDevice& m_Device;
    bool m_Opened = false;
    bool m_Usable = true;
};

// The zero triangle in a released chunk, drawn under a full-screen orthographic projection; the
// device's matrices come back when it goes.
class WarmupGeometry
{
public:
    explicit WarmupGeometry(GfxDevice& device) : m_Device(device)
    {
        if (device.GetRenderer() == kGfxRendererNull || s_WarmupVertexFormat.format == nullptr)
            return;
        m_Buffer = device.GetDynamicGeometryBuffer();
        if (m_Buffer == nullptr ||
            !m_Buffer->GetChunk(kWarmupStride, kWarmupVertexCount, 0, kTriangleStrip, m_Chunk) ||
            m_Chunk.vertices == nullptr)
        {
            m_Buffer = nullptr;
            return;
        }
        std::memset(m_Chunk.vertices, 0, kWarmupStride * kWarmupVertexCount);
        m_Buffer->ReleaseChunk(m_Chunk, kWarmupVertexCount, 0);
        m_World = device.GetWorldMatrix();
        m_View = device.GetViewMatrix();
        m_Projection = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
    }
    ~WarmupGeometry()
    {
        if (m_Buffer == nullptr)
            return;
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetProjectionMatrix(m_Projection);
    }
    WarmupGeometry(const WarmupGeometry&) = delete;
    WarmupGeometry& operator=(const WarmupGeometry&) = delete;
    bool IsReady() const { return m_Buffer != nullptr; }

    // Applies the pass over context with its keywords and draws the triangle; false when the
    // pass bound no vertex program.
    bool Draw(Shader& shader, ShaderPass& pass, int passIndex, ShaderPassContext& context)
    {
        const int channels =
            pass.ApplyPass(0, &shader.GetRuntimeShader()->m_DefaultProperties, context, &shader, passIndex, nullptr,
                           nullptr);
        if (channels == -1)
            return false;
        const std::uint32_t wanted = static_cast<std::uint32_t>(channels);
        VertexDeclaration* declaration = s_WarmupVertexFormat.format->GetVertexDeclaration(wanted, nullptr, 0);
        m_Buffer->DrawChunk(m_Chunk, wanted, s_WarmupVertexFormat.format->GetChannelMask(), declaration, nullptr, 0);
        return true;
    }

private:
    GfxDevice& m_Device;
    DynamicGeometryBuffer* m_Buffer = nullptr;
    DynamicGeometryChunk m_Chunk;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// A copy of the global pass context (empty without one), its store labelled Shader.
void CopyGlobalContext(ShaderPassContext& context)
{
    if (const ShaderPassContext* global = GetGlobalShaderPassContext())
        context.CopyFrom(*global);
}

bool IsPassType(int passType)
{
    return static_cast<unsigned>(passType) < static_cast<unsigned>(kPassTypeCount);
}

// The first pass of the pass type in the sub-shaders within the LOD limit (its sub-shader and
// index through the outputs); null when none has one.
ShaderPass* FindVariantPass(const RuntimeShader& form, int passType, int& passIndex)
{
    const int maximumLOD = Shader::GetGlobalMaximumLOD();
    for (int s = 0; s < form.GetSubShaderCount(); ++s)
    {
        const RuntimeSubShader& subShader = form.GetSubShader(s);
        if (subShader.m_LOD > maximumLOD)
            continue;
        for (int p = 0; p < subShader.GetValidPassCount(); ++p)
        {
            ShaderPass* pass = subShader.GetPass(p);
            if (pass->GetLightMode() == passType)
            {
                passIndex = p;
                return pass;
            }
        }
    }
    return nullptr;
}

// The program of the pass whose variants warm it: of vertex and fragment the one with more
// variants (the fragment one on a tie), else the one it has; null with neither.
Program* ChooseWarmupProgram(const ShaderPass& pass)
{
    Program* vertex = pass.GetState().GetProgram(kVertexStage);
    Program* fragment = pass.GetState().GetProgram(kFragmentStage);
    if (vertex != nullptr && fragment != nullptr)
        return vertex->GetSubProgramCount() > fragment->GetSubProgramCount() ? vertex : fragment;
    return vertex != nullptr ? vertex : fragment;
}

template <typename T>
bool Contains(const dynamic_array<const T*>& seen, const T* item)
{
    return std::find(seen.begin(), seen.end(), item) != seen.end();
}

// Warms the shader's passes not seen before; the combinations counted.
int WarmShader(Shader& shader, WarmupGeometry& geometry, dynamic_array<const ShaderPass*>& visitedPasses,
               dynamic_array<const Program*>& warmedPrograms)
{
    const RuntimeShader& form = *shader.GetRuntimeShader();
    ShaderPassContext context(kMemShader);
    CopyGlobalContext(context);
    int combinations = 0;
    for (int s = 0; s < form.GetSubShaderCount(); ++s)
    {
        const RuntimeSubShader& subShader = form.GetSubShader(s);
        for (int p = 0; p < subShader.GetValidPassCount(); ++p)
        {
            ShaderPass* pass = subShader.GetPass(p);
            if (pass->GetKind() != kSerializedPassNormal || Contains(visitedPasses, static_cast<const ShaderPass*>(pass)))
                continue;
            visitedPasses.push_back(pass);
            Program* program = ChooseWarmupProgram(*pass);
            if (program == nullptr)
            {
                ++combinations;
                continue;
            }
            if (Contains(warmedPrograms, static_cast<const Program*>(program)))
                continue;
            warmedPrograms.push_back(program);
            // The keyword sets first: applying may remove failed variants from the program.
            dynamic_array<ShaderKeywordSet> variants(kMemTempAlloc);
            for (size_t v = 0; v < program->GetSubProgramCount(); ++v)
                variants.push_back(program->GetSubProgramAt(v)->GetKeywords());
            for (const ShaderKeywordSet& keywords : variants)
            {
                context.keywords = keywords;
                if (geometry.Draw(shader, *pass, p, context))
                    ++combinations;
            }
        }
    }
    return combinations;
}
} // namespace

void WarmUpShaderVariantCollection(ShaderVariantCollection& collection)
{
    if (collection.IsWarmedUp())
        return;
    collection.SetWarmedUp(true);
    GfxDevice* device = GetCurrentGfxDevice();
    if (collection.GetEntries().empty() || device == nullptr)
        return;
    WarmupFrame frame(*device);
    if (!frame.IsUsable())
        return;
    WarmupGeometry geometry(*device);
    if (!geometry.IsReady())
        return;
    ShaderPassContext context(kMemShader);
    CopyGlobalContext(context);
    for (const ShaderVariantCollection::Entry& entry : collection.GetEntries())
    {
        if (entry.first.GetInstanceID() == 0 || entry.second.variants.empty())
            continue;
        Shader* shader = entry.first.GetIfOfType();
        if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
            continue;
        for (const ShaderVariantInfo& variant : entry.second.variants)
        {
            if (!IsPassType(variant.passType))
                continue;
            int passIndex = 0;
            ShaderPass* pass = FindVariantPass(*shader->GetRuntimeShader(), variant.passType, passIndex);
            if (pass == nullptr || pass->GetKind() != kSerializedPassNormal)
                continue;
            context.keywords = variant.keywords;
            geometry.Draw(*shader, *pass, passIndex, context);
        }
    }
}

void WarmupAllShaders()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return;
    WarmupFrame frame(*device);
    if (!frame.IsUsable())
        return;
    const double start = TimeSinceStartup();
    WarmupGeometry geometry(*device);
    if (!geometry.IsReady())
        return;
    dynamic_array<const ShaderPass*> visitedPasses(kMemTempAlloc);
    dynamic_array<const Program*> warmedPrograms(kMemTempAlloc);
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    int shaderCount = 0;
    int combinations = 0;
    for (Object* object : shaders)
    {
        Shader& shader = *static_cast<Shader*>(object);
        if (shader.GetRuntimeShader() == nullptr)
            continue;
        combinations += WarmShader(shader, geometry, visitedPasses, warmedPrograms);
        ++shaderCount;
    }
    LogPrintf("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, combinations,
              TimeSinceStartup() - start);
}
