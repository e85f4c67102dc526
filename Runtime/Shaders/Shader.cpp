#include "Runtime/Shaders/Shader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/RuntimeShaderBuild.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kShaderClassID = 48;

void RegisterShaderFactoryEntry(void*)
{
    Shader::RegisterFactory();
}

void RemoveShaderFactoryEntry(void*)
{
    AttachCoreClassFactory(kShaderClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_ShaderFactoryEntry(&RegisterShaderFactoryEntry,
                                                         &RemoveShaderFactoryEntry);

SerializedShader* NewParsedForm()
{
    return MOXEL_NEW(SerializedShader, kMemShader);
}

void DeleteParsedForm(SerializedShader*& form)
{
    if (form != nullptr)
        MOXEL_DELETE(form, kMemShader);
    form = nullptr;
}
} // namespace

Shader::Shader(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label), m_ShaderName(kMemString), m_Dependencies(kMemDynamicArray)
{
    (void)mode;
    if (GetErrorRuntimeShader() == nullptr)
        InitShaderSystemGlobals();
    m_RuntimeShader = GetErrorRuntimeShader();
    m_ParsedForm = NewParsedForm();
    UpdateShadowCasterPass();
}

Shader::~Shader()
{
    DestroyOwnRuntimeShader();
    ForgetErrorShader(this);
    ForgetClearShader(this);
    DeleteParsedForm(m_ParsedForm);
}

void Shader::CleanupBeforeDelete()
{
    DestroyOwnRuntimeShader();
    DeleteParsedForm(m_ParsedForm);
    NotifyShaderDataReleased(this);
}

void Shader::DestroyOwnRuntimeShader()
{
    RuntimeShader* form = m_RuntimeShader;
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (form == nullptr)
        return;
    if (form == GetErrorRuntimeShader())
    {
        // Shared by the unsupported shaders and owned by the error shader alone.
        if (this != GetLoadedErrorShader())
            return;
        ReleaseErrorShaderData();
        return;
    }
    MOXEL_DELETE(form, kMemShader);
}

void Shader::DetachFromForm(const RuntimeShader* form)
{
    // Left without a form instead of pointing at freed memory; the next EnsureRuntimeShader takes
    // the error form loaded then.
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader->m_RuntimeShader != form)
            continue;
        shader->m_RuntimeShader = nullptr;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
        shader->m_NeedsParsing = true;
    }
}

void Shader::AwakeFromLoadThreaded()
{
    if (m_RuntimeShader == GetErrorRuntimeShader())
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsParsing = true;
    }
}

void Shader::AwakeFromLoad(int)
{
    EnsureRuntimeShader();
}

void Shader::EnsureRuntimeShader()
{
    if (m_Building || (!m_NeedsParsing && m_RuntimeShader != nullptr))
        return;
    CreateRuntimeShader();
    // The shared error form was selected by its own shader's build.
    if (m_RuntimeShader != nullptr && m_RuntimeShader != GetErrorRuntimeShader())
        m_RuntimeShader->SelectActiveSubShader(this);
    UpdateShadowCasterPass();
}

void Shader::CreateRuntimeShader()
{
    m_NeedsParsing = false;
    if (m_ParsedForm == nullptr)
    {
        if (m_RuntimeShader == nullptr)
            m_RuntimeShader = GetErrorRuntimeShader();
        return;
    }
    if (m_RuntimeShader != GetErrorRuntimeShader())
        NotifyShaderDataReleased(this);
    DestroyOwnRuntimeShader();
    if (!m_ParsedForm->m_Name.empty())
        m_ShaderName.assign(m_ParsedForm->m_Name.c_str(), m_ParsedForm->m_Name.size());

    m_Building = true;
    RuntimeShader* built = ::CreateRuntimeShader(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, this);
    m_Building = false;
    DeleteParsedForm(m_ParsedForm);
    // Programs are made from the blob while the form is built; nothing reads it afterwards.
    m_DecompressedBlob.clear();
    m_DecompressedBlob.shrink_to_fit();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (built == nullptr)
    {
        LogPrintf("WARNING: Shader ");
        LogPrintf("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        m_RuntimeShader = GetErrorRuntimeShader();
        return;
    }
    m_RuntimeShader = built;
}

void Shader::UpdateShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_RuntimeShader != nullptr)
        m_ShadowCasterPass = m_RuntimeShader->FindShadowCasterPass(m_ShadowCasterPassIndex);
}

void Shader::SwitchToErrorRuntimeShader()
{
    if (m_RuntimeShader == nullptr || m_RuntimeShader == GetErrorRuntimeShader())
        return;
    RuntimeShader* form = m_RuntimeShader;
    m_RuntimeShader = GetErrorRuntimeShader();
    MOXEL_DELETE(form, kMemShader);
    UpdateShadowCasterPass();
}

bool Shader::IsSupported() const
{
    return m_RuntimeShader != GetErrorRuntimeShader();
}

int Shader::GetRenderQueue() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->m_RenderQueue : kDefaultRenderQueue;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->m_ActiveSubShader : 0;
}

int Shader::GetMaximumLOD() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->m_MaximumLOD : -1;
}

int Shader::GetDisableBatching() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->m_DisableBatching : 0;
}

void Shader::SetMaximumLOD(int lod)
{
    // The error form is shared: one unsupported shader must not change it for all of them.
    if (m_RuntimeShader == nullptr || !IsSupported())
        return;
    m_RuntimeShader->SetMaximumLOD(this, lod);
}

int Shader::GetTagValue(int tagName, bool activeSubShaderOnly) const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetTag(tagName, activeSubShaderOnly) : 0;
}

int Shader::FindSubShaderWithTag(int tagName, int tagValue) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
        if (FindShaderTagValue(m_RuntimeShader->GetSubShader(i).m_Tags, tagName) == tagValue)
            return i;
    return -1;
}

ShaderPass* Shader::GetShadowCasterPass(int subShader, int& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShader < 0 || subShader >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const RuntimeSubShader& chosen = m_RuntimeShader->GetSubShader(subShader);
    if (!chosen.m_CastsShadows)
        return nullptr;
    if (chosen.m_ShadowCasterPass >= 0 && chosen.m_ShadowCasterPass < chosen.GetValidPassCount())
    {
        passIndex = chosen.m_ShadowCasterPass;
        return chosen.GetPass(chosen.m_ShadowCasterPass);
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

Shader* Shader::GetDependency(const core::string& name)
{
    if (m_RuntimeShader == nullptr)
        return nullptr;
    const core::string* shaderName = m_RuntimeShader->FindDependency(name);
    if (shaderName == nullptr || shaderName->empty())
        return nullptr;
    return FindDependentShader(*shaderName, m_Dependencies, m_ShaderIsBaked);
}

ShaderPropertyStore* Shader::CopyDefaultProperties(MemLabelIdentifier label) const
{
    if (m_RuntimeShader == nullptr)
        return nullptr;
    return m_RuntimeShader->CopyDefaultProperties(label);
}

namespace
{
void ReselectAllShaders()
{
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    for (Object* object : shaders)
        if (RuntimeShader* form = static_cast<Shader*>(object)->GetRuntimeShader())
            form->SelectActiveSubShader(nullptr);
}
} // namespace

int Shader::GetGlobalMaximumLOD()
{
    return ::GetGlobalMaximumLOD();
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == ::GetGlobalMaximumLOD())
        return;
    SetGlobalMaximumLODValue(lod);
    ReselectAllShaders();
}

const core::string& Shader::GetGlobalRenderPipeline()
{
    return ::GetGlobalRenderPipeline();
}

void Shader::SetGlobalRenderPipeline(const core::string& name)
{
    if (name == ::GetGlobalRenderPipeline())
        return;
    SetGlobalRenderPipelineValue(name);
    ReselectAllShaders();
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Read data is built again on awake, also when a built shader is read anew.
        if (m_ParsedForm == nullptr)
            m_ParsedForm = NewParsedForm();
        m_NeedsParsing = true;
    }
    // A shader whose stored form is gone (built already) transfers an empty one in its place.
    SerializedShader empty;
    SerializedShader& parsed = m_ParsedForm != nullptr ? *m_ParsedForm : empty;
    transfer.Transfer(parsed, "m_ParsedForm");

    // Only the running device's block of the program blob is kept, decoded. A written shader
    // carries the arrays a tool gave it (SetCompressedBlob), else empty ones: a shader that was
    // read keeps its programs only in the decoded form, so its copies have none.
    CompressedShaderBlob read;
    CompressedShaderBlob& blob = TransferFunction::IsReading() ? read : m_CompressedBlob;
    TransferAlignedArray(transfer, blob.platforms, "platforms");
    TransferAlignedArray(transfer, blob.offsets, "offsets");
    TransferAlignedArray(transfer, blob.compressedLengths, "compressedLengths");
    TransferAlignedArray(transfer, blob.decompressedLengths, "decompressedLengths");
    TransferAlignedArray(transfer, blob.compressedBlob, "compressedBlob");
    if constexpr (TransferFunction::IsReading())
        DecompressShaderBlob(ShaderBlobArrays{read.platforms, read.offsets, read.compressedLengths,
                                              read.decompressedLengths, read.compressedBlob},
                             GetShaderBlobRenderer(), m_DecompressedBlob);

    TransferAlignedArray(transfer, m_Dependencies, "m_Dependencies");
    // The flag held is written as it is: writing 1 always would turn a copied shader baked.
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Shader)

bool Shader::GetBlobEntry(std::uint32_t index, const std::uint8_t** data, std::uint32_t* length) const
{
    return FindShaderBlobEntry(m_DecompressedBlob, index, data, length);
}

bool Shader::RegisterFactory()
{
    return AttachCoreClassFactory(kShaderClassID, &ProduceClassObject<Shader>,
                                  static_cast<std::int32_t>(sizeof(Shader)));
}
