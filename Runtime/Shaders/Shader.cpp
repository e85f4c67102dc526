#include "Runtime/Shaders/Shader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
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
    m_RuntimeShader = GetErrorRuntimeShader();
    m_ParsedForm = NewParsedForm();
}

Shader::~Shader()
{
    DestroyOwnRuntimeShader();
    ForgetErrorShader(this);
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
    if (form == nullptr)
        return;
    if (form == GetErrorRuntimeShader())
    {
        // Shared by the unsupported shaders and owned by the error shader alone: when it goes,
        // the others are left without a form instead of pointing at freed memory.
        if (this != GetLoadedErrorShader())
            return;
        ForgetErrorShader(this);
        dynamic_array<Object*> shaders(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Shader>(), shaders, false);
        for (Object* object : shaders)
        {
            Shader* shader = static_cast<Shader*>(object);
            if (shader->m_RuntimeShader == form)
                shader->m_RuntimeShader = nullptr;
        }
    }
    MOXEL_DELETE(form, kMemShader);
}

void Shader::AwakeFromLoadThreaded()
{
    if (m_RuntimeShader == GetErrorRuntimeShader())
    {
        m_RuntimeShader = nullptr;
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
    RuntimeShader* built = BuildFromParsedForm();
    m_Building = false;
    DeleteParsedForm(m_ParsedForm);
    // Programs are made from the blob while the form is built; nothing reads it afterwards.
    m_DecompressedBlob.clear();
    m_DecompressedBlob.shrink_to_fit();
    if (built == nullptr)
    {
        LogPrintf("WARNING: Shader ");
        LogPrintf("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        m_RuntimeShader = GetErrorRuntimeShader();
        return;
    }
    m_RuntimeShader = built;
}

RuntimeShader* Shader::BuildFromParsedForm()
{
    const SerializedShader& parsed = *m_ParsedForm;
    RuntimeShader* shader = MOXEL_NEW(RuntimeShader, kMemShader);
    if (shader == nullptr)
        return nullptr;
    BuildDefaultProperties(parsed, shader->m_DefaultProperties);
    for (const SerializedSubShader& stored : parsed.m_SubShaders)
    {
        RuntimeSubShader* subShader = shader->m_SubShaders.emplace_back();
        if (subShader == nullptr)
            continue;
        subShader->tags.assign(stored.m_Tags.tags.begin(), stored.m_Tags.tags.end());
        subShader->lod = stored.m_LOD;
    }

    if (!parsed.m_FallbackName.empty() && !(parsed.m_FallbackName == parsed.m_Name))
    {
        Shader* fallback = FindDependentShader(parsed.m_FallbackName, m_Dependencies, m_ShaderIsBaked);
        if (fallback == nullptr)
            LogPrintf("Shader '%s': fallback shader '%s' not found\n", parsed.m_Name.c_str(),
                      parsed.m_FallbackName.c_str());
        else if (fallback->GetRuntimeShader() == nullptr)
            LogPrintf("Shader '%s': failed to set fallback shader '%s'\n", parsed.m_Name.c_str(),
                      parsed.m_FallbackName.c_str());
        else
            for (const RuntimeSubShader& subShader : fallback->GetRuntimeShader()->m_SubShaders)
            {
                RuntimeSubShader* copy = shader->m_SubShaders.emplace_back();
                if (copy == nullptr)
                    continue;
                copy->tags.assign(subShader.tags.begin(), subShader.tags.end());
                copy->lod = subShader.lod;
            }
    }
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        if (FindDependentShader(dependency.to, m_Dependencies, m_ShaderIsBaked) == nullptr)
            LogPrintf("Shader '%s': dependency '%s' shader '%s' not found\n", parsed.m_Name.c_str(),
                      dependency.from.c_str(), dependency.to.c_str());

    if (shader->m_SubShaders.empty())
    {
        MOXEL_DELETE(shader, kMemShader);
        return nullptr;
    }

    // Queues: a sub-shader's own from its tag (-1 without one); the shader's from the active one.
    for (size_t i = 0; i < shader->m_SubShaders.size(); ++i)
    {
        RuntimeSubShader& subShader = shader->m_SubShaders[i];
        const int value = FindShaderTagValue(subShader.tags, kShaderTagQueue);
        if (value == 0)
            continue;
        const core::string text = ShaderTagIDToName(value);
        int queue = -1;
        if (ParseRenderQueue(text, queue))
            subShader.renderQueue = queue;
        else
        {
            const core::string message =
                FormatString("Shader %s uses undefined Queue: '%s'", m_ShaderName.c_str(), text.c_str());
            ReportLogMessage(message.c_str(), 0, "", 0, kLogModeError, GetInstanceID(), 0, 0);
        }
    }
    shader->m_ActiveSubShader = 0;
    if (shader->m_SubShaders[0].renderQueue != -1)
        shader->m_RenderQueue = shader->m_SubShaders[0].renderQueue;
    return shader;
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

int Shader::GetTagValue(int tagName, bool activeSubShaderOnly) const
{
    if (m_RuntimeShader == nullptr || m_RuntimeShader->m_SubShaders.empty())
        return 0;
    const dynamic_array<RuntimeSubShader>& subShaders = m_RuntimeShader->m_SubShaders;
    if (activeSubShaderOnly)
        return FindShaderTagValue(subShaders[m_RuntimeShader->m_ActiveSubShader].tags, tagName);
    for (const RuntimeSubShader& subShader : subShaders)
    {
        const int value = FindShaderTagValue(subShader.tags, tagName);
        if (value != 0)
            return value;
    }
    return 0;
}

ShaderPropertyStore* Shader::CopyDefaultProperties(MemLabelIdentifier label) const
{
    if (m_RuntimeShader == nullptr)
        return nullptr;
    return ShaderPropertyStore::CreateCopy(label, m_RuntimeShader->m_DefaultProperties);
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

    // Only the running device's block of the program blob is kept, decoded; a written shader
    // carries empty arrays (its programs live only in that decoded form).
    dynamic_array<std::uint32_t> platforms(kMemTempAlloc);
    dynamic_array<std::uint32_t> offsets(kMemTempAlloc);
    dynamic_array<std::uint32_t> compressedLengths(kMemTempAlloc);
    dynamic_array<std::uint32_t> decompressedLengths(kMemTempAlloc);
    dynamic_array<std::uint8_t> compressedBlob(kMemTempAlloc);
    TransferAlignedArray(transfer, platforms, "platforms");
    TransferAlignedArray(transfer, offsets, "offsets");
    TransferAlignedArray(transfer, compressedLengths, "compressedLengths");
    TransferAlignedArray(transfer, decompressedLengths, "decompressedLengths");
    TransferAlignedArray(transfer, compressedBlob, "compressedBlob");
    if constexpr (TransferFunction::IsReading())
        DecompressShaderBlob(
            ShaderBlobArrays{platforms, offsets, compressedLengths, decompressedLengths, compressedBlob},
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
